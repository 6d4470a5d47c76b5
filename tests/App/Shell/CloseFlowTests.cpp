/*
 * Checks the decisions taken when a window closes, as plain functions from one step to the next
 * with no window involved. A request on a modified document leads to a question, the answer to a
 * step, and a save to a last step that depends on its success. The outcome then decides whether a
 * quit moves on to the next window.
 */
#include <gtest/gtest.h>

#include "App/Shell/CloseFlow.hpp"

namespace tolva {
namespace {

using Answer = CloseFlow::Answer;
using Step = CloseFlow::Step;

// A whole close, from the request to its end: the request, the answer (when asked) and the
// outcome of the save (when one runs).
Step closeOutcome(bool modified, bool untitled, Answer answer, bool saveSucceeds) {
    Step step = CloseFlow::onRequest(modified);
    if (step != Step::ask) return step;
    step = CloseFlow::onAnswer(answer, untitled);
    // Only the two saving steps need a further decision; discard and keep are already the end of
    // the close.
    if (step == Step::save || step == Step::saveAs) step = CloseFlow::afterSave(saveSucceeds);
    return step;
}

TEST(CloseFlow, EachRequestAndAnswer) {
    struct Case {
        const char* name;
        bool modified;
        bool untitled;
        Answer answer;
        bool saveSucceeds;
        Step firstAfterAnswer;  // what the answer asks for
        Step outcome;
    };
    const Case cases[] = {
        {"unmodified closes without asking", false, false, Answer::cancel, false, Step::close,
         Step::close},
        {"unmodified untitled closes", false, true, Answer::cancel, false, Step::close,
         Step::close},
        {"save writes the file and closes", true, false, Answer::save, true, Step::save,
         Step::close},
        {"save of an untitled document asks for a file", true, true, Answer::save, true,
         Step::saveAs, Step::close},
        {"a failed save keeps the window", true, false, Answer::save, false, Step::save,
         Step::keep},
        {"a cancelled file choice keeps the window", true, true, Answer::save, false, Step::saveAs,
         Step::keep},
        {"don't save discards", true, false, Answer::dontSave, false, Step::discard, Step::discard},
        {"cancel keeps the window", true, false, Answer::cancel, true, Step::keep, Step::keep},
    };
    for (const Case& c : cases) {
        // An unmodified document is never asked about, so its answer column has no meaning. Those
        // rows carry Answer::cancel and still expect close, which shows that the answer plays no
        // part.
        if (c.modified) {
            EXPECT_EQ(CloseFlow::onAnswer(c.answer, c.untitled), c.firstAfterAnswer) << c.name;
        }
        EXPECT_EQ(closeOutcome(c.modified, c.untitled, c.answer, c.saveSucceeds), c.outcome)
            << c.name;
    }
}

// Both close and discard let the quit go on, since the window goes away either way. In the walk
// below the outcomes are close, close and keep, so the count stops at 2.
TEST(CloseFlow, QuitGoesOnOnlyPastClosedWindows) {
    EXPECT_TRUE(CloseFlow::quitContinues(Step::close));
    EXPECT_TRUE(CloseFlow::quitContinues(Step::discard));
    EXPECT_FALSE(CloseFlow::quitContinues(Step::keep));
    // Three windows: clean, modified (saved), modified (cancelled): the quit stops at the third.
    const Step outcomes[] = {closeOutcome(false, false, Answer::cancel, false),
                             closeOutcome(true, false, Answer::save, true),
                             closeOutcome(true, true, Answer::cancel, false)};
    int closed = 0;
    for (Step step : outcomes) {
        if (!CloseFlow::quitContinues(step)) break;
        ++closed;
    }
    EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace tolva
