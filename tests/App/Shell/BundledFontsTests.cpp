/*
 * Checks font registration by its return value, the number of fonts added, and by asking
 * fontconfig whether the family names are known to the process before and after.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "App/Shell/BundledFonts.hpp"
#include "Platform/Resources.hpp"
#include "tests/Support/TempFolder.hpp"

namespace tolva {
namespace {

// Lists the fonts that carry the name instead of matching one, because a fontconfig match falls
// back to a substitute and would find something for an unknown family too.
bool familyKnown(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool known = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return known;
}

TEST(BundledFonts, MissingFilesAreSkipped) {
    testing::TempFolder folder;
    testing::writeFile(folder / "Geist-Variable.ttf", "not a font");
    EXPECT_EQ(BundledFonts::registerForProcess(folder / "none"), 0);
    EXPECT_EQ(BundledFonts::registerForProcess(folder.path()), 0);
}

TEST(BundledFonts, TheFetchedFacesBecomeKnownByName) {
    if (!std::filesystem::exists(Resources::path("fonts/Geist-Variable.ttf"))) {
        GTEST_SKIP() << "the font files were not fetched in this build";
    }
    // Guards the later checks: a Geist already known to the process would make them pass without
    // any registration.
    EXPECT_FALSE(familyKnown("Geist"));
    EXPECT_EQ(BundledFonts::registerForProcess(), 2);
    EXPECT_TRUE(familyKnown("Geist"));
    EXPECT_TRUE(familyKnown("Geist Mono"));
}

}  // namespace
}  // namespace tolva
