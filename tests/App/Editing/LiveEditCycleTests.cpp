// The live editor's edit cycle without a display: a fake host with a fake clock stands for
// the view.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "App/Editing/AppTheme.hpp"
#include "App/Editing/EditorAttributes.hpp"
#include "App/Editing/LiveEditCycle.hpp"

using namespace tolva;
using std::chrono::milliseconds;

namespace {

// The view as the cycle sees it, with a clock that only moves when told.
class FakeHost : public LiveEditHost {
  public:
    struct Scheduled {
        milliseconds due;
        std::function<void()> task;
        bool cancelled = false;
    };
    class Handle : public Task {
      public:
        explicit Handle(Scheduled* s) : s_(s) {}
        ~Handle() override { s_->cancelled = true; }

      private:
        Scheduled* s_;
    };

    TextRange selection() const override { return selection_; }
    void select(TextRange range) override { selection_ = range; }
    bool composing() const override { return composing_; }
    std::unique_ptr<Task> schedule(milliseconds delay, std::function<void()> task) override {
        scheduled_.push_back(Scheduled{now_ + delay, std::move(task)});
        return std::make_unique<Handle>(&scheduled_.back());
    }
    void textReplaced() override { ++replaced; }
    void textDidChange() override { ++changed; }
    void stylesDidChange() override { ++styled; }
    void applyChrome() override { ++chrome; }

    // Moves the clock on, running what falls due in order.
    void advance(milliseconds span) {
        const milliseconds until = now_ + span;
        for (bool ran = true; ran;) {
            ran = false;
            for (Scheduled& s : scheduled_) {
                if (!s.cancelled && s.task && s.due <= until) {
                    now_ = std::max(now_, s.due);
                    auto task = std::move(s.task);
                    s.task = nullptr;
                    task();
                    ran = true;
                    break;
                }
            }
        }
        now_ = until;
    }
    std::size_t waiting() const {
        std::size_t n = 0;
        for (const Scheduled& s : scheduled_) n += !s.cancelled && s.task;
        return n;
    }

    TextRange selection_;
    bool composing_ = false;
    int replaced = 0, changed = 0, styled = 0, chrome = 0;

  private:
    milliseconds now_{0};
    std::list<Scheduled> scheduled_;
};

Palette latte() { return AppTheme(AppTheme::latte).palette(); }

struct Editor {
    FakeHost host;
    LiveEditCycle cycle{host, latte()};

    // One user edit, as the view reports it.
    void type(TextRange range, std::u16string_view text) {
        ASSERT_TRUE(cycle.shouldChange(range, text));
        host.selection_ = TextRange{range.location + text.size(), 0};
        cycle.didChange();
    }
    void caret(std::size_t at) {
        host.selection_ = TextRange{at, 0};
        cycle.selectionChanged(false);
    }
    bool hidden(std::size_t at) const {
        return cycle.storage().value(key::mdHidden, at).value_or(false);
    }
};

// A document of exactly `length` units: paragraphs with emphasis, padded with letters.
std::u16string documentOf(std::size_t length) {
    const std::u16string paragraph = u"Some **bold** words in a paragraph.\n\n";
    std::u16string text;
    while (text.size() + paragraph.size() < length) text += paragraph;
    text.append(length - text.size(), u'x');
    return text;
}

TEST(LiveEditCycle, OneEditRestylesItsRegionTwoRestyleEverything) {
    Editor e;
    e.cycle.setMarkdown(u"First paragraph.\n\nSecond one.\n\nThird one.\n");
    EXPECT_EQ(e.cycle.lastRegion(), (TextRange{0, 42}));
    EXPECT_FALSE(e.cycle.needsFull());

    // One keystroke inside the middle paragraph: the request records it and marks the change.
    ASSERT_TRUE(e.cycle.shouldChange(TextRange{20, 0}, u"x"));
    EXPECT_EQ(e.cycle.pendingEdit(), (LiveEditCycle::PendingEdit{{20, 0}, 1}));
    EXPECT_TRUE(e.cycle.inEdit());
    EXPECT_EQ(e.cycle.storage().string().substr(18, 4), u"Sexc");
    e.cycle.didChange();
    EXPECT_FALSE(e.cycle.inEdit());
    EXPECT_FALSE(e.cycle.pendingEdit());
    EXPECT_EQ(e.host.changed, 1);
    // From the end of the first paragraph to the start of the third.
    EXPECT_EQ(e.cycle.lastRegion(), (TextRange{16, 16}));

    // Two separate requests in one change: the second sets the full restyle.
    ASSERT_TRUE(e.cycle.shouldChange(TextRange{0, 0}, u"a"));
    ASSERT_TRUE(e.cycle.shouldChange(TextRange{30, 1}, u""));
    EXPECT_TRUE(e.cycle.needsFull());
    EXPECT_EQ(e.cycle.pendingEdit(), (LiveEditCycle::PendingEdit{{0, 0}, 1}));
    e.cycle.didChange();
    EXPECT_EQ(e.cycle.lastRegion(), (TextRange{0, e.cycle.storage().length()}));
    EXPECT_FALSE(e.cycle.needsFull());
}

TEST(LiveEditCycle, ASplitReplacementIsOneEdit) {
    struct Case {
        const char* name;
        TextRange first;
        std::u16string firstText;
        TextRange second;
        std::u16string secondText;
        bool oneEdit;
        LiveEditCycle::PendingEdit edit;
    } cases[] = {
        {"deletion then insertion at its place", {5, 3}, u"", {5, 0}, u"xy", true, {{5, 3}, 2}},
        {"insertion continued right after itself", {5, 0}, u"ab", {7, 0}, u"cd", true, {{5, 0}, 4}},
        {"insertion elsewhere", {5, 3}, u"", {9, 0}, u"x", false, {{5, 3}, 0}},
        {"a second deletion", {5, 0}, u"x", {6, 1}, u"", false, {{5, 0}, 1}},
    };
    for (const Case& c : cases) {
        Editor e;
        e.cycle.setMarkdown(u"Some words here and there.\n");
        ASSERT_TRUE(e.cycle.shouldChange(c.first, c.firstText));
        ASSERT_TRUE(e.cycle.shouldChange(c.second, c.secondText));
        EXPECT_EQ(e.cycle.needsFull(), !c.oneEdit) << c.name;
        EXPECT_EQ(e.cycle.pendingEdit(), c.edit) << c.name;
    }
    // An insertion in a later change does not continue an edit that is still pending.
    Editor e;
    e.cycle.setMarkdown(documentOf(30'001));
    e.type(TextRange{5, 0}, u"a");
    e.type(TextRange{6, 0}, u"b");
    EXPECT_TRUE(e.cycle.needsFull());
}

TEST(LiveEditCycle, ARefusedChangeChangesNothing) {
    Editor e;
    e.cycle.setMarkdown(u"Text.\n");
    const std::size_t restyles = e.cycle.restyles();
    EXPECT_FALSE(e.cycle.shouldChange(TextRange{0, 1}, u"x", false));
    EXPECT_FALSE(e.cycle.pendingEdit());
    EXPECT_FALSE(e.cycle.needsFull());
    EXPECT_FALSE(e.cycle.inEdit());
    EXPECT_EQ(e.cycle.storage().string(), u"Text.\n");
    EXPECT_EQ(e.cycle.restyles(), restyles);
}

TEST(LiveEditCycle, LongTextsRestyleAPauseAfterTheLastKey) {
    struct Case {
        std::size_t length;
        bool deferred;
    } cases[] = {{30'000, false}, {30'001, true}};
    for (const Case& c : cases) {
        Editor e;
        e.cycle.setMarkdown(documentOf(c.length));
        const std::size_t before = e.cycle.restyles();
        e.type(TextRange{2, 1}, u"M");  // the length stays the same
        EXPECT_EQ(e.cycle.restyles() - before, c.deferred ? 0u : 1u) << c.length;
        EXPECT_EQ(e.cycle.restylePending(), c.deferred) << c.length;
        e.host.advance(milliseconds(149));
        EXPECT_EQ(e.cycle.restyles() - before, c.deferred ? 0u : 1u) << c.length;
        e.host.advance(milliseconds(1));
        EXPECT_EQ(e.cycle.restyles() - before, 1u) << c.length;
        EXPECT_NE(e.cycle.lastRegion().length, c.length) << "one edit, a region";
    }

    // Three quick keys: one restyle, of the whole text, 150 ms after the last.
    Editor e;
    e.cycle.setMarkdown(documentOf(30'001));
    const std::size_t before = e.cycle.restyles();
    for (std::size_t i = 0; i < 3; ++i) {
        e.type(TextRange{40 + i, 0}, u"k");
        e.host.advance(milliseconds(50));
    }
    EXPECT_TRUE(e.cycle.needsFull());
    e.host.advance(milliseconds(99));
    EXPECT_EQ(e.cycle.restyles(), before);
    e.host.advance(milliseconds(1));
    EXPECT_EQ(e.cycle.restyles(), before + 1);
    EXPECT_EQ(e.cycle.lastRegion(), (TextRange{0, 30'004}));
    EXPECT_EQ(e.host.waiting(), 0u);
}

TEST(LiveEditCycle, ADeferredRestyleDoesNothingOnceTheViewIsGone) {
    FakeHost host;
    {
        LiveEditCycle cycle{host, latte()};
        cycle.setMarkdown(documentOf(30'001));
        ASSERT_TRUE(cycle.shouldChange(TextRange{0, 0}, u"x"));
        cycle.didChange();
        EXPECT_EQ(host.waiting(), 1u);
    }
    EXPECT_EQ(host.waiting(), 0u);
    host.advance(milliseconds(500));  // would crash had the task outlived the cycle
}

TEST(LiveEditCycle, OverThePlainLimitOnlyBaseAttributesThenLiveAgain) {
    Editor e;
    std::u16string text = documentOf(300'001);
    e.cycle.setMarkdown(text);
    const LiveStyle style{latte(), e.cycle.fonts()};
    const auto runs = e.cycle.storage().attributeRuns(TextRange{0, 300'001});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].second, style.base());
    EXPECT_TRUE(e.cycle.signature().blocks.empty());
    EXPECT_FALSE(e.hidden(5));  // "**" of the first paragraph shows

    // Two characters fewer: live styling at the next restyle, markers hidden again.
    e.caret(0);
    e.type(TextRange{200'000, 2}, u"");
    e.host.selection_ = TextRange{0, 0};
    e.host.advance(milliseconds(150));
    EXPECT_EQ(e.cycle.storage().length(), 299'999u);
    EXPECT_FALSE(e.cycle.signature().blocks.empty());
    EXPECT_TRUE(e.hidden(42));  // "**" of the second paragraph, off the caret's line
    EXPECT_FALSE(e.hidden(5));  // the caret's line shows its markers
}

TEST(LiveEditCycle, TheCaretsLinesShowTheirMarkup) {
    Editor e;
    e.cycle.setMarkdown(u"# One\n\n**two**\n\n```\ncode\n```\n");
    // "# One\n" 0-6, "\n", "**two**\n" 7-15, "\n", "```\n" 16-20, "code\n" 20-25, "```\n" 25-29
    e.caret(0);
    EXPECT_FALSE(e.hidden(0));
    EXPECT_TRUE(e.hidden(7));
    const int styled = e.host.styled;

    // Within the same line nothing changes.
    e.caret(3);
    EXPECT_EQ(e.host.styled, styled);
    // A drag still making its selection changes nothing until it ends.
    e.host.selection_ = TextRange{8, 0};
    e.cycle.selectionChanged(true);
    EXPECT_FALSE(e.hidden(0));
    EXPECT_TRUE(e.hidden(7));
    e.cycle.selectionChanged(false);
    EXPECT_TRUE(e.hidden(0));
    EXPECT_FALSE(e.hidden(7));
    EXPECT_EQ(e.cycle.revealed(), (TextRange{7, 8}));

    // Inside the fenced block the whole block is active, fences included.
    e.caret(22);
    EXPECT_EQ(e.cycle.activeRange(), (TextRange{16, 13}));
    EXPECT_FALSE(e.hidden(16));
    EXPECT_FALSE(e.hidden(25));
    // At the very end only the caret's (empty, last) line is active.
    e.caret(29);
    EXPECT_EQ(e.cycle.activeRange(), (TextRange{29, 0}));
    EXPECT_TRUE(e.hidden(16));
}

TEST(LiveEditCycle, TypedTextTakesNoMarkupAttributes) {
    Editor e;
    e.cycle.setMarkdown(u"**bold** and\n\nmore\n");
    e.caret(15);  // on another line: the closing "**" is hidden
    ASSERT_TRUE(e.hidden(6));
    const TextAttributes typed = e.cycle.typingAttributes(TextRange{8, 0});
    EXPECT_EQ(typed.foreground, Color::fromHex(latte().fg));
    EXPECT_FALSE(key::mdMarker.of(typed));
    EXPECT_FALSE(key::mdHidden.of(typed));
    EXPECT_FALSE(key::mdDeco.of(typed));
    EXPECT_FALSE(key::mdLink.of(typed));
    // The character as stored before the restyle carries them too.
    ASSERT_TRUE(e.cycle.shouldChange(TextRange{8, 0}, u"x"));
    EXPECT_EQ(e.cycle.storage().attributes(8), typed);
}

TEST(LiveEditCycle, NothingRestylesWhileComposingAndTheCommitRestylesAll) {
    // The commit may come before or after the preedit goes away.
    for (bool commitFirst : {false, true}) {
        Editor e;
        e.cycle.setMarkdown(u"# One\n\nTwo **x**\n");
        e.caret(0);
        const std::size_t restyles = e.cycle.restyles();
        e.host.composing_ = true;
        e.cycle.compositionChanged();
        EXPECT_TRUE(e.cycle.needsFull());
        e.caret(9);  // concealment waits
        EXPECT_TRUE(e.hidden(11));
        EXPECT_FALSE(e.hidden(0));
        if (commitFirst) {
            e.type(TextRange{9, 0}, u"\u304B");
            EXPECT_EQ(e.cycle.restyles(), restyles);
            e.host.composing_ = false;
            e.cycle.compositionChanged();
        } else {
            e.host.composing_ = false;
            e.cycle.compositionChanged();
            e.type(TextRange{9, 0}, u"\u304B");
        }
        EXPECT_EQ(e.cycle.restyles(), restyles + 1) << commitFirst;
        EXPECT_EQ(e.cycle.lastRegion(), (TextRange{0, 18})) << commitFirst;
        EXPECT_TRUE(e.hidden(0)) << commitFirst;
    }
}

TEST(LiveEditCycle, AChangeThatNeverFinishesIsRestyledWholeOnceIdle) {
    Editor e;
    e.cycle.setMarkdown(u"Text here.\n");
    const std::size_t restyles = e.cycle.restyles();
    ASSERT_TRUE(e.cycle.shouldChange(TextRange{0, 0}, u"x"));
    e.caret(1);  // inside the change: no concealment, a check is scheduled
    e.caret(1);
    EXPECT_EQ(e.host.waiting(), 1u);
    e.host.advance(milliseconds(0));
    EXPECT_FALSE(e.cycle.inEdit());
    EXPECT_FALSE(e.cycle.pendingEdit());
    EXPECT_EQ(e.cycle.restyles(), restyles + 1);
    EXPECT_EQ(e.cycle.lastRegion(), (TextRange{0, 12}));

    // A change that finishes first leaves the check nothing to do.
    ASSERT_TRUE(e.cycle.shouldChange(TextRange{0, 0}, u"y"));
    e.caret(1);
    e.cycle.didChange();
    const std::size_t after = e.cycle.restyles();
    e.host.advance(milliseconds(0));
    EXPECT_EQ(e.cycle.restyles(), after);
}

TEST(LiveEditCycle, PaletteAndFontsRestyleOnlyWhenTheyDiffer) {
    Editor e;
    e.cycle.setMarkdown(u"**x**\n");
    const std::size_t restyles = e.cycle.restyles();
    EXPECT_FALSE(e.cycle.setPalette(latte()));
    EXPECT_FALSE(e.cycle.setFonts(e.cycle.fonts()));
    EXPECT_EQ(e.cycle.restyles(), restyles);
    EXPECT_EQ(e.host.chrome, 0);

    EXPECT_TRUE(e.cycle.setPalette(AppTheme(AppTheme::midnight).palette()));
    EXPECT_EQ(e.cycle.restyles(), restyles + 1);
    EXPECT_EQ(e.cycle.lastRegion(), (TextRange{0, 6}));
    FontSettings bigger = e.cycle.fonts();
    bigger.size = 18;
    EXPECT_TRUE(e.cycle.setFonts(bigger));
    EXPECT_EQ(e.host.chrome, 2);
    EXPECT_EQ(e.cycle.restyles(), restyles + 2);
}

TEST(LiveEditCycle, ANewTextKeepsTheCaretWhereItFits) {
    Editor e;
    e.cycle.setMarkdown(u"A longer first text.\n");
    e.host.selection_ = TextRange{10, 3};
    e.cycle.setMarkdown(u"Shorter, still.\n");
    EXPECT_EQ(e.host.selection_, (TextRange{10, 0}));
    e.cycle.setMarkdown(u"Tiny");
    EXPECT_EQ(e.host.selection_, (TextRange{4, 0}));
    EXPECT_EQ(e.host.replaced, 3);
    EXPECT_FALSE(e.cycle.pendingEdit());
    EXPECT_FALSE(e.cycle.needsFull());
}

TEST(LiveEditCycle, ColumnInset) {
    struct Case {
        double width;
        double inset;
    } cases[] = {{1000, 150}, {765, 33}, {764, 32}, {500, 32}, {0, 32}, {1700, 500}};
    for (const Case& c : cases) {
        EXPECT_EQ(LiveEditCycle::column.inset(c.width), c.inset) << c.width;
    }
}

}  // namespace
