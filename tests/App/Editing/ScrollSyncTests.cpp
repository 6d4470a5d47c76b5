// The scroll coupling against a fake editor and a fake preview that record what the coupler
// asked of them.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <locale>
#include <memory>
#include <vector>

#include "App/Editing/ScrollSync.hpp"

using tolva::ScrollSync;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Builds the exact script expected for a factor. The factor is passed as text, so the digits and
// the decimal point are compared too, not just the numeric value.
std::string scrollTo(const char* factor) {
    return std::string(
               "window.scrollTo(0, Math.max(0, document.documentElement.scrollHeight - "
               "window.innerHeight) * ") +
           factor + ")";
}

// Reports its own scrolling back at once, as a GTK adjustment does.
class FakeEditor : public ScrollSync::Editor {
  public:
    explicit FakeEditor(ScrollSync& sync) : sync_(sync) {}
    std::optional<ScrollSync::Geometry> geometry() const override { return geometry_; }
    // The new offset is stored before the report, so a coupler that reads geometry() during the
    // call sees the position it just asked for. The report arrives while the coupler is still
    // inside its own scrollTo call, which is how the tests notice an echo to the page. geometry_
    // must hold a value here.
    void scrollTo(double offset) override {
        scrolls.push_back(offset);
        geometry_->offset = offset;
        sync_.editorDidScroll();
    }
    void userScroll(double offset) {
        geometry_->offset = offset;
        sync_.editorDidScroll();
    }

    // Offset, content height and visible height: this document can scroll by 2000 - 500 = 1500.
    std::optional<ScrollSync::Geometry> geometry_ = ScrollSync::Geometry{0, 2000, 500};
    std::vector<double> scrolls;

  private:
    ScrollSync& sync_;
};

class FakePreview : public ScrollSync::Preview {
  public:
    void run(const std::string& script) override { scripts.push_back(script); }
    // Keeps the callback instead of calling it, so a query stays in flight until the test calls
    // answer().
    void query(const std::string& script, std::function<void(ScrollSync::Answer)> answer) override {
        queries.push_back(script);
        answers.push_back(std::move(answer));
    }
    void defer(std::function<void()> work) override { deferred.push_back(std::move(work)); }

    // Runs the deferred work, as the main loop would after the current event.
    void runDeferred() {
        // Work that defers more work has that run in the same call, so the queue is empty on
        // return.
        while (!deferred.empty()) {
            // Taken off the queue before it runs, because the work may push onto the same queue.
            auto work = std::move(deferred.front());
            deferred.pop_front();
            work();
        }
    }
    // Completes the oldest open query. The ASSERT leaves only this helper, so after a failure the
    // calling test goes on with the failure recorded.
    void answer(ScrollSync::Answer value) {
        ASSERT_FALSE(answers.empty());
        auto next = std::move(answers.front());
        answers.pop_front();
        next(value);
    }

    std::vector<std::string> scripts;
    std::vector<std::string> queries;
    std::deque<std::function<void(ScrollSync::Answer)>> answers;
    std::deque<std::function<void()>> deferred;
};

class ScrollSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sync.attachEditor(&editor);
        sync.attachPreview(&preview);
    }
    // Declared before the editor, which takes a reference to it, and therefore also destroyed
    // after both fakes.
    ScrollSync sync;
    FakeEditor editor{sync};
    FakePreview preview;
};

// The fraction is offset / (content height - visible height), clamped to 0..1 and printed with six
// decimals: 750 / (2000 - 500) gives 0.500000. A scrollable height of 1 or less counts as a
// document that fits and sends 0, even though 1 / 1 would be the bottom.
TEST_F(ScrollSyncTest, EditorScrollSendsItsFraction) {
    struct Case {
        const char* name;
        ScrollSync::Geometry geometry;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"middle", {750, 2000, 500}, {scrollTo("0.500000")}},
        {"top", {0, 2000, 500}, {scrollTo("0.000000")}},
        {"bottom", {1500, 2000, 500}, {scrollTo("1.000000")}},
        {"short document", {0, 300, 500}, {scrollTo("0.000000")}},
        {"scrollable height of exactly 1", {1, 501, 500}, {scrollTo("0.000000")}},
        {"six decimals, rounded", {1000, 3500, 500}, {scrollTo("0.333333")}},
        {"six decimals, rounded up", {2000, 3500, 500}, {scrollTo("0.666667")}},
        {"past the bottom is clamped", {1800, 2000, 500}, {scrollTo("1.000000")}},
        {"elastic pull above the top is clamped", {-40, 2000, 500}, {scrollTo("0.000000")}},
        {"not a number sends nothing", {nan, 2000, 500}, {}},
        {"infinite sends nothing", {inf, 2000, 500}, {}},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all cases, so what the previous one sent has to be cleared
        // first.
        preview.scripts.clear();
        editor.geometry_ = c.geometry;
        sync.editorDidScroll();
        EXPECT_EQ(preview.scripts, c.sent) << c.name;
    }
}

// Tiny values must come out in fixed notation: 0.0000004 is sent as 0.000000, never with an
// exponent, and 0.9999996 rounds up to 1.000000. Clamping must not turn an infinity into 0 or 1;
// it sends nothing.
TEST_F(ScrollSyncTest, ScrollPreviewClampsAndIgnoresNonFiniteFractions) {
    struct Case {
        double fraction;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {0.25, {scrollTo("0.250000")}},
        {1.2, {scrollTo("1.000000")}},
        {-0.3, {scrollTo("0.000000")}},
        {0.0000004, {scrollTo("0.000000")}},
        {0.9999996, {scrollTo("1.000000")}},
        {nan, {}},
        {inf, {}},
        {-inf, {}},
    };
    for (const Case& c : cases) {
        preview.scripts.clear();
        sync.scrollPreview(c.fraction);
        EXPECT_EQ(preview.scripts, c.sent) << c.fraction;
    }
}

TEST_F(ScrollSyncTest, EditorFractionNeedsAnEditorWithADocument) {
    // 300 / (1500 - 300) is 0.25, which a double holds exactly, so plain equality is enough.
    editor.geometry_ = ScrollSync::Geometry{300, 1500, 300};
    EXPECT_EQ(sync.editorFraction(), 0.25);
    // An attached editor without geometry counts as having no document: there is no fraction, and
    // a scroll report sends nothing rather than moving the page to the top.
    editor.geometry_.reset();
    EXPECT_EQ(sync.editorFraction(), std::nullopt);
    sync.editorDidScroll();
    EXPECT_TRUE(preview.scripts.empty());
    sync.detachEditor(&editor);
    EXPECT_EQ(sync.editorFraction(), std::nullopt);
}

// At most one query is open at a time. Events that arrive meanwhile are merged into a single
// follow-up, which reads the page's latest position, so the editor ends up where the page stopped
// however many events were dropped.
TEST_F(ScrollSyncTest, TwentyWheelEventsDuringOneQueryGiveTwoQueries) {
    sync.previewDidScroll(&preview);
    EXPECT_TRUE(preview.queries.empty()) << "the query waits until the event has been handled";
    preview.runDeferred();
    ASSERT_EQ(preview.queries.size(), 1u);
    // The first query is still unanswered, so these 19 events only leave a note that another one
    // is needed.
    for (int i = 0; i < 19; ++i) sync.previewDidScroll(&preview);
    preview.runDeferred();
    EXPECT_EQ(preview.queries.size(), 1u);

    // The answer is the page's offset and its scrollable height: 300 / 1200 = 0.25, and 0.25 *
    // 1500 puts the editor at 375. It also releases the follow-up query, which again goes through
    // defer().
    preview.answer(std::pair{300.0, 1200.0});
    preview.runDeferred();
    ASSERT_EQ(preview.queries.size(), 2u);
    // No event came in during the second query, so its answer starts no third one.
    preview.answer(std::pair{600.0, 1200.0});
    preview.runDeferred();
    EXPECT_EQ(preview.queries.size(), 2u);
    EXPECT_EQ(preview.queries[0], std::string(ScrollSync::queryScript));
    EXPECT_EQ(preview.queries[0],
              "[window.scrollY, Math.max(0, document.documentElement.scrollHeight - "
              "window.innerHeight)]");
    // Each scrollTo made the fake editor report back at once, so the empty script list checked
    // next shows that the coupler ignores reports caused by its own scrolling.
    EXPECT_EQ(editor.scrolls, (std::vector<double>{375, 750}));
    EXPECT_TRUE(preview.scripts.empty()) << "a scroll that came from the page is not sent back";

    // Once idle, the next wheel event queries again.
    sync.previewDidScroll(&preview);
    preview.runDeferred();
    EXPECT_EQ(preview.queries.size(), 3u);
}

// Events count as arriving during a query from the moment it is deferred, not from when it runs.
// The first of the 20 defers the work, and the other 19 share one follow-up.
TEST_F(ScrollSyncTest, BurstBeforeTheQueryStartsAlsoGivesTwoQueries) {
    for (int i = 0; i < 20; ++i) sync.previewDidScroll(&preview);
    EXPECT_EQ(preview.deferred.size(), 1u);
    preview.runDeferred();
    preview.answer(std::nullopt);  // a failed query still ends the in-flight state
    preview.runDeferred();
    ASSERT_EQ(preview.queries.size(), 2u);
    // No event followed the first failure, so a second failed answer returns to idle and is not
    // retried.
    preview.answer(std::nullopt);
    preview.runDeferred();
    EXPECT_EQ(preview.queries.size(), 2u);
    EXPECT_TRUE(editor.scrolls.empty());
}

// The page's fraction is applied to the editor's scrollable height and rounded to a whole offset:
// 0.25 * (1502 - 500) = 250.5 gives 251, while 0.25 * (1501 - 500) = 250.25 gives 250. A page with
// a scrollable height of 1 counts as fitting and sends the editor to 0, but an editor that can
// scroll by 1 or less is left alone.
TEST_F(ScrollSyncTest, PageAnswersScrollTheEditorToRoundedOffsets) {
    struct Case {
        const char* name;
        ScrollSync::Geometry editorGeometry;
        ScrollSync::Answer answer;
        std::vector<double> scrolls;
    };
    const Case cases[] = {
        {"a quarter", {0, 2000, 500}, std::pair{300.0, 1200.0}, {375}},
        {"half a point rounds away from zero", {0, 1502, 500}, std::pair{300.0, 1200.0}, {251}},
        {"just under half rounds down", {0, 1501, 500}, std::pair{300.0, 1200.0}, {250}},
        {"page that fits gives the top", {900, 2000, 500}, std::pair{40.0, 1.0}, {0}},
        {"page past its end is clamped", {0, 2000, 500}, std::pair{1500.0, 1200.0}, {1500}},
        {"page above its top is clamped", {700, 2000, 500}, std::pair{-30.0, 1200.0}, {0}},
        {"editor that fits is not scrolled", {0, 500, 500}, std::pair{300.0, 1200.0}, {}},
        {"editor scrollable by 1 is not scrolled", {0, 501, 500}, std::pair{300.0, 1200.0}, {}},
        {"not a number scrolls nothing", {0, 2000, 500}, std::pair{nan, 1200.0}, {}},
        {"a failed query scrolls nothing", {0, 2000, 500}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        editor.geometry_ = c.editorGeometry;
        editor.scrolls.clear();
        sync.previewDidScroll(&preview);
        preview.runDeferred();
        // Every case must be answered, the failing ones too: an open query would keep the next
        // case from starting its own.
        preview.answer(c.answer);
        EXPECT_EQ(editor.scrolls, c.scrolls) << c.name;
    }
    // Checked once for all cases, since no script is cleared in the loop: none of the editor
    // scrolls was echoed to the page.
    EXPECT_TRUE(preview.scripts.empty());
}

// Events are matched by the address of the attached preview. An unknown view or a null pointer
// defers nothing that leads to a query in either fake.
TEST_F(ScrollSyncTest, WheelEventsOfAnotherViewStartNoQuery) {
    FakePreview other;
    sync.previewDidScroll(&other);
    sync.previewDidScroll(nullptr);
    preview.runDeferred();
    other.runDeferred();
    EXPECT_TRUE(preview.queries.empty());
    EXPECT_TRUE(other.queries.empty());

    // A second preview replaces the first: wheel events are tested against the new one.
    sync.attachPreview(&other);
    sync.previewDidScroll(&preview);
    sync.previewDidScroll(&other);
    preview.runDeferred();
    other.runDeferred();
    EXPECT_TRUE(preview.queries.empty());
    EXPECT_EQ(other.queries.size(), 1u);
    // The replaced preview cannot detach its successor.
    sync.detachPreview(&preview);
    // Still reaches the new preview, so detaching with an address that is no longer the attached
    // one has no effect.
    sync.scrollPreview(0.5);
    EXPECT_EQ(other.scripts, std::vector<std::string>{scrollTo("0.500000")});
}

// The mark is set when the query is deferred, before any answer can exist to clear it. If
// detaching left it set, the next preview's events would wait for an answer that never comes.
TEST_F(ScrollSyncTest, PreviewGoneBeforeItsQueryClearsTheInFlightMark) {
    sync.previewDidScroll(&preview);
    sync.detachPreview(&preview);
    preview.runDeferred();
    EXPECT_TRUE(preview.queries.empty());

    FakePreview next;
    sync.attachPreview(&next);
    sync.previewDidScroll(&next);
    next.runDeferred();
    EXPECT_EQ(next.queries.size(), 1u);
}

// The preview outlives the coupler and still holds its callbacks, so each of them has to find out
// that the coupler is gone before touching it or the editor.
TEST(ScrollSyncLifetime, LateCallbacksAfterTheCouplerIsGoneDoNothing) {
    FakePreview preview;
    std::vector<double> scrolls;
    {
        auto sync = std::make_unique<ScrollSync>();
        FakeEditor editor(*sync);
        sync->attachEditor(&editor);
        sync->attachPreview(&preview);
        sync->previewDidScroll(&preview);
        preview.runDeferred();
        sync->previewDidScroll(&preview);  // deferred work waiting too
        // Destroys the coupler with one query unanswered and the editor still alive.
        sync.reset();
        scrolls = editor.scrolls;
    }
    // Runs the stored callback after both the coupler and the editor are destroyed.
    preview.answer(std::pair{300.0, 1200.0});
    preview.runDeferred();
    EXPECT_TRUE(scrolls.empty());
    EXPECT_EQ(preview.queries.size(), 1u);

    // A deferred query of a coupler that is gone runs nothing either.
    auto sync = std::make_unique<ScrollSync>();
    sync->attachPreview(&preview);
    sync->previewDidScroll(&preview);
    // A Ref does not keep the coupler alive: it tests true while the coupler exists and false once
    // it is destroyed, even though the Ref itself lives on.
    const ScrollSync::Ref ref = sync->ref();
    EXPECT_TRUE(ref);
    sync.reset();
    EXPECT_FALSE(ref);
    preview.runDeferred();
    EXPECT_EQ(preview.queries.size(), 1u);
}

// A locale with a decimal comma changes printf's output, never the script.
TEST(ScrollSyncLocale, DecimalCommaLocaleSendsTheSameScript) {
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        // A failed setlocale returns null and changes nothing, so skipping the test below leaves
        // no locale to restore.
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no decimal-comma locale installed (scripts/setup.sh makes one)";
    // setlocale covers only the C library; this also switches the default of C++ streams, so the
    // script may depend on neither.
    std::locale::global(std::locale(found));
    // Proves that the chosen locale really prints a comma. Otherwise the script checks would pass
    // without testing anything.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.6f", 0.25);
    EXPECT_STREQ(printed, "0,250000") << "the locale is in effect";

    ScrollSync sync;
    FakePreview preview;
    sync.attachPreview(&preview);
    sync.scrollPreview(0.25);
    sync.scrollPreview(2.0 / 3.0);
    EXPECT_EQ(preview.scripts,
              (std::vector<std::string>{scrollTo("0.250000"), scrollTo("0.666667")}));

    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

}  // namespace
