// The preview's render schedule against a fake clock, a fake renderer and a fake web view.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "App/Shell/PreviewSchedule.hpp"

using tolva::PreviewSchedule;
using tolva::ScrollSync;
using namespace std::chrono_literals;

namespace {

// Records what the schedule asks for and answers nothing by itself. Timers fire in advance(),
// renders end in finishRender() and scroll queries in answerScroll(), so each test picks the order
// in which the answers arrive.
class FakeHost : public PreviewSchedule::Host {
  public:
    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> fire;
        // Held weakly so that the caller keeps the timer alive: once it lets go of the handle, the
        // timer no longer fires.
        std::weak_ptr<void> handle;
    };
    struct Render {
        std::chrono::milliseconds startedAt;
        PreviewSchedule::Request request;
        std::stop_token stop;
        std::function<void(std::string)> done;
    };
    struct Evaluation {
        std::string script;
        std::function<void(std::optional<double>)> done;
    };

    std::shared_ptr<void> after(std::chrono::milliseconds delay,
                                std::function<void()> fire) override {
        // Only the lifetime of this object matters, not its value.
        auto handle = std::make_shared<int>(0);
        timers.push_back({now + delay, std::move(fire), handle});
        return handle;
    }
    void render(PreviewSchedule::Request request, std::stop_token stop,
                std::function<void(std::string)> done) override {
        renders.push_back({now, std::move(request), std::move(stop), std::move(done)});
    }
    void evaluateNumber(const std::string& script,
                        std::function<void(std::optional<double>)> done) override {
        evaluations.push_back({script, std::move(done)});
    }
    void run(const std::string& script) override { scripts.push_back(script); }
    void load(const std::string& page) override { loads.push_back(page); }

    // Moves the clock on, firing every live timer that falls due on the way.
    void advance(std::chrono::milliseconds span) {
        const auto until = now + span;
        while (true) {
            // Takes the earliest timer that is due; among equal times the one set first wins. The
            // search starts over after each firing, because a callback may set a timer that also
            // falls within the span.
            Timer* next = nullptr;
            for (Timer& timer : timers) {
                if (timer.fire && timer.due <= until && (!next || timer.due < next->due))
                    next = &timer;
            }
            if (!next) break;
            // The clock stands at the due time during the callback, so a delay started there
            // counts from that moment and not from the end of the span.
            now = next->due;
            // The callback is moved out before it runs because it may call after(), and the
            // growing vector would then leave `next` dangling. The null marks the timer as spent,
            // since a moved-from function is not sure to be empty.
            auto fire = std::move(next->fire);
            next->fire = nullptr;
            if (!next->handle.expired()) fire();
        }
        now = until;
    }
    // Finishes render `index` with a page named after its text.
    void finishRender(std::size_t index) {
        // The entry stays in the list, so a render can be answered even after it was told to stop.
        renders.at(index).done("page:" + renders.at(index).request.markdown);
    }
    void answerScroll(std::optional<double> y) {
        ASSERT_FALSE(evaluations.empty());
        // Queries are answered oldest first. The entry leaves the list before its callback runs,
        // so that the callback may add another query.
        auto next = std::move(evaluations.front());
        evaluations.erase(evaluations.begin());
        EXPECT_EQ(next.script, "window.scrollY");
        next.done(y);
    }

    std::chrono::milliseconds now{0};
    std::vector<Timer> timers;
    std::vector<Render> renders;
    std::vector<Evaluation> evaluations;
    std::vector<std::string> scripts;
    std::vector<std::string> loads;
};

class PreviewScheduleTest : public ::testing::Test {
  protected:
    // Renders `markdown` all the way to a finished load, the page scrolled to `y` before it.
    void showPage(const std::string& markdown, std::optional<double> y = 0) {
        // The input must differ from the last one requested. Otherwise no render starts, no scroll
        // query goes out and answerScroll() fails.
        schedule->update(markdown, "/docs", "css");
        host.advance(140ms);
        ASSERT_FALSE(host.renders.empty());
        host.finishRender(host.renders.size() - 1);
        host.answerScroll(y);
        schedule->loadFinished();
    }

    // Declared before the schedule, which refers to it, so the host is destroyed after it.
    FakeHost host;
    std::unique_ptr<PreviewSchedule> schedule = std::make_unique<PreviewSchedule>(host);
};

TEST_F(PreviewScheduleTest, BurstOfUpdatesRendersOnce140msAfterTheLast) {
    std::string text;
    // The updates fall at 0, 50, up to 450 ms, and the last one adds no wait. Every gap is shorter
    // than the delay, so the single render is due at 450 + 140 = 590 ms.
    for (int i = 0; i < 10; ++i) {
        text += 'a';
        schedule->update(text, "/docs", "css");
        host.advance(i < 9 ? 50ms : 0ms);
    }
    EXPECT_EQ(host.now, 450ms);
    host.advance(139ms);
    EXPECT_TRUE(host.renders.empty());
    host.advance(1ms);
    ASSERT_EQ(host.renders.size(), 1u);
    EXPECT_EQ(host.renders[0].startedAt, 590ms);
    EXPECT_EQ(host.renders[0].request.markdown, "aaaaaaaaaa");
    EXPECT_EQ(host.renders[0].request.baseDir, "/docs");
    EXPECT_EQ(host.renders[0].request.css, "css");
    // A long quiet stretch shows that none of the nine earlier updates left a timer behind.
    host.advance(1000ms);
    EXPECT_EQ(host.renders.size(), 1u);

    host.finishRender(0);
    host.answerScroll(0);
    EXPECT_EQ(host.loads, std::vector<std::string>{"page:aaaaaaaaaa"});
}

TEST_F(PreviewScheduleTest, OnlyAChangedInputRendersAgain) {
    showPage("text");
    struct Case {
        const char* name;
        const char* markdown;
        const char* baseDir;
        const char* css;
        bool renders;
    };
    // The rows build on each other: each is compared with the input of the row before. No render
    // is finished in this loop, so "same again" holds only if the schedule remembers what it last
    // requested, not what it last showed.
    const Case cases[] = {
        {"nothing changed", "text", "/docs", "css", false},
        {"css only (a theme change)", "text", "/docs", "dark", true},
        {"back to the first css", "text", "/docs", "css", true},
        {"same again", "text", "/docs", "css", false},
        {"base folder only", "text", "/other", "css", true},
        {"text only", "text!", "/other", "css", true},
        {"key parts moved across the separator", "text!|/other", "", "css", true},
    };
    for (const Case& c : cases) {
        const std::size_t before = host.renders.size();
        schedule->update(c.markdown, c.baseDir, c.css);
        host.advance(140ms);
        EXPECT_EQ(host.renders.size() - before, c.renders ? 1u : 0u) << c.name;
        if (host.renders.size() > before) {
            EXPECT_EQ(host.renders.back().request.markdown, c.markdown) << c.name;
            EXPECT_EQ(host.renders.back().request.css, c.css) << c.name;
        }
    }
}

TEST_F(PreviewScheduleTest, ClosingDuringTheDelayLoadsNothing) {
    schedule->update("text", "/docs", "css");
    // Stops 40 ms short of the render, while the timer is still pending.
    host.advance(100ms);
    schedule.reset();
    host.advance(1000ms);
    EXPECT_TRUE(host.renders.empty());
    EXPECT_TRUE(host.loads.empty());
}

TEST_F(PreviewScheduleTest, ClosingDuringTheRenderStopsItAndLoadsNothing) {
    schedule->update("text", "/docs", "css");
    host.advance(140ms);
    ASSERT_EQ(host.renders.size(), 1u);
    schedule.reset();
    // The recorded token shares its state with the source, so it can still be asked after the
    // schedule is gone.
    EXPECT_TRUE(host.renders[0].stop.stop_requested());
    // The render's callback outlives the schedule. Calling it now must neither reach into the
    // destroyed object nor start a scroll query.
    host.finishRender(0);
    EXPECT_TRUE(host.evaluations.empty());
    EXPECT_TRUE(host.loads.empty());
}

TEST_F(PreviewScheduleTest, NewerUpdateStopsTheRenderInFlightAndDropsItsPage) {
    schedule->update("old", "/docs", "css");
    host.advance(140ms);
    schedule->update("new", "/docs", "css");
    // Still one render: the stop comes with the update itself, not 140 ms later when the new
    // render begins.
    ASSERT_EQ(host.renders.size(), 1u);
    EXPECT_TRUE(host.renders[0].stop.stop_requested());
    host.finishRender(0);  // a stopped render may still answer
    EXPECT_TRUE(host.evaluations.empty());

    host.advance(140ms);
    ASSERT_EQ(host.renders.size(), 2u);
    EXPECT_FALSE(host.renders[1].stop.stop_requested());
    host.finishRender(1);
    host.answerScroll(0);
    EXPECT_EQ(host.loads, std::vector<std::string>{"page:new"});
}

// Once the page has been rendered and its scroll query is out, it is shown even when a newer
// render started meanwhile; the newer one shows its own page after it.
TEST_F(PreviewScheduleTest, PageWhoseScrollQueryIsOutIsShownAnyway) {
    schedule->update("first", "/docs", "css");
    host.advance(140ms);
    host.finishRender(0);
    // Falls between the scroll query of the first page and its answer, the one stretch in which an
    // update no longer drops the page.
    schedule->update("second", "/docs", "css");
    host.answerScroll(10);
    host.advance(140ms);
    host.finishRender(1);
    host.answerScroll(20);
    EXPECT_EQ(host.loads, (std::vector<std::string>{"page:first", "page:second"}));
}

TEST_F(PreviewScheduleTest, UncoupledReloadPutsTheReaderBack) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> y;
        std::vector<std::string> scripts;
    };
    // Offsets lose their fraction, so 412.5 becomes 412. 0.75 still gives a scroll to 0, because
    // the test for a positive offset looks at the uncut value. 1e20 does not fit a 64-bit integer,
    // so it must be written out without passing through one. Zero, negative, non-finite and
    // missing offsets run no script.
    const Case cases[] = {
        {412.5, {"window.scrollTo(0, 412)"}},
        {1200, {"window.scrollTo(0, 1200)"}},
        {0.75, {"window.scrollTo(0, 0)"}},
        {1e20, {"window.scrollTo(0, 100000000000000000000)"}},
        {0, {}},
        {-3, {}},
        {nan, {}},
        {inf, {}},
        {std::nullopt, {}},
    };
    // Numbers the pages so that every row has a new text; a repeated one would not render.
    int n = 0;
    for (const Case& c : cases) {
        host.scripts.clear();
        showPage("page " + std::to_string(n++), c.y);
        EXPECT_EQ(host.scripts, c.scripts) << (c.y ? std::to_string(*c.y) : "none");
        // The offset belongs to one load only.
        host.scripts.clear();
        schedule->loadFinished();
        EXPECT_TRUE(host.scripts.empty());
    }
}

TEST_F(PreviewScheduleTest, CoupledReloadFollowsTheEditor) {
    struct Editor : ScrollSync::Editor {
        std::optional<ScrollSync::Geometry> geometry() const override { return value; }
        void scrollTo(double) override {}
        // An offset of 250 in a content height of 1500 seen through 500 leaves 1000 to scroll, so
        // the position is 250 / 1000 = 0.25, the factor in the script expected below.
        std::optional<ScrollSync::Geometry> value = ScrollSync::Geometry{250, 1500, 500};
    };
    // Keeps its scripts apart from the host's, which shows whether the coupler or the schedule
    // moved the page.
    struct Preview : ScrollSync::Preview {
        void run(const std::string& script) override { scripts.push_back(script); }
        void query(const std::string&, std::function<void(ScrollSync::Answer)>) override {}
        void defer(std::function<void()>) override {}
        std::vector<std::string> scripts;
    };
    // On the heap so that it can be destroyed in the middle of the test.
    auto sync = std::make_unique<ScrollSync>();
    Editor editor;
    Preview preview;
    sync->attachEditor(&editor);
    sync->attachPreview(&preview);
    schedule->setScrollSync(sync.get());

    // The offset 800 must go unused here, since the editor's position takes its place.
    showPage("one", 800);
    EXPECT_EQ(preview.scripts, std::vector<std::string>{"window.scrollTo(0, Math.max(0, "
                                                        "document.documentElement.scrollHeight - "
                                                        "window.innerHeight) * 0.250000)"});
    EXPECT_TRUE(host.scripts.empty());

    // An editor that shows no document gives no position: the reader's place is kept.
    editor.value.reset();
    showPage("two", 800);
    EXPECT_EQ(host.scripts, std::vector<std::string>{"window.scrollTo(0, 800)"});

    // A coupler that is gone couples nothing.
    editor.value = ScrollSync::Geometry{250, 1500, 500};
    // The schedule is not told of this, so it has to notice by itself that the coupler no longer
    // exists.
    sync.reset();
    host.scripts.clear();
    showPage("three", 600);
    EXPECT_EQ(host.scripts, std::vector<std::string>{"window.scrollTo(0, 600)"});
    // The one script dates from the first page; neither later load reached the preview through the
    // coupler.
    EXPECT_EQ(preview.scripts.size(), 1u);

    // Uncoupling by hand must give the same result as a coupler that was destroyed.
    schedule->setScrollSync(nullptr);
    host.scripts.clear();
    showPage("four", 700);
    EXPECT_EQ(host.scripts, std::vector<std::string>{"window.scrollTo(0, 700)"});
}

}  // namespace
