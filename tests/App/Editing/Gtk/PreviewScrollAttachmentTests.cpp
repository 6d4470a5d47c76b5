// How the preview attachment reads the page's answer to the position query: only an array of
// exactly two numbers counts. The values come from a real JavaScript engine.
#include <gtest/gtest.h>

#include <cmath>

#include "App/Editing/Gtk/PreviewScrollAttachment.hpp"
#include "Platform/GLibHandles.hpp"

using tolva::PreviewScrollAttachment;
using tolva::ScrollSync;

TEST(PreviewScrollAttachment, OnlyAnArrayOfTwoNumbersIsAnAnswer) {
    // Kept for the whole run: tearing down the engine's VM trips UBSan's vptr check inside the
    // engine's own library, which has no bearing on what is tested here.
    static JSCContext* const engine = jsc_context_new();
    const tolva::glib::Object<JSCContext> context(JSC_CONTEXT(g_object_ref(engine)));
    struct Case {
        const char* script;
        ScrollSync::Answer answer;
    };
    const Case cases[] = {
        {"[300, 1200]", std::pair{300.0, 1200.0}},
        {"[0.5, 0]", std::pair{0.5, 0.0}},
        {"[-4, 1e6]", std::pair{-4.0, 1e6}},
        {"[300]", std::nullopt},
        {"[300, 1200, 5]", std::nullopt},
        {"[]", std::nullopt},
        {"[300, '1200']", std::nullopt},
        {"[null, 1200]", std::nullopt},
        {"[300, undefined]", std::nullopt},
        {"({length: 2, 0: 300, 1: 1200})", std::nullopt},
        {"300", std::nullopt},
        {"'300,1200'", std::nullopt},
        {"null", std::nullopt},
        {"undefined", std::nullopt},
        {"[[300], [1200]]", std::nullopt},
    };
    for (const Case& c : cases) {
        const tolva::glib::Object<JSCValue> value(
            jsc_context_evaluate(context.get(), c.script, -1));
        EXPECT_EQ(PreviewScrollAttachment::readPair(value.get()), c.answer) << c.script;
    }
    // NaN is a number: the coupler, not the reader, ignores it.
    const tolva::glib::Object<JSCValue> nan(jsc_context_evaluate(context.get(), "[NaN, 2]", -1));
    const ScrollSync::Answer answer = PreviewScrollAttachment::readPair(nan.get());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(std::isnan(answer->first));
    EXPECT_EQ(PreviewScrollAttachment::readPair(nullptr), std::nullopt);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
