/*
 * Stateless decisions: the caller carries out the returned step and brings its outcome back, from
 * onRequest through onAnswer to afterSave, then lets quitContinues judge the final step.
 */
#include "App/Shell/CloseFlow.hpp"

namespace tolva {

CloseFlow::Step CloseFlow::onRequest(bool modified) { return modified ? Step::ask : Step::close; }

CloseFlow::Step CloseFlow::onAnswer(Answer answer, bool untitled) {
    switch (answer) {
        case Answer::save:
            return untitled ? Step::saveAs : Step::save;
        case Answer::dontSave:
            return Step::discard;
        case Answer::cancel:
            return Step::keep;
    }
    // Reached only by a value outside the enumeration.
    return Step::keep;
}

CloseFlow::Step CloseFlow::afterSave(bool saved) { return saved ? Step::close : Step::keep; }

bool CloseFlow::quitContinues(Step step) { return step == Step::close || step == Step::discard; }

}  // namespace tolva
