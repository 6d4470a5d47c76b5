/*
 * Checks how a PDF written by this run is told from one that was already there. The decision takes
 * the file's stamp before and after the run and its first bytes; each row of the table gives those
 * three and the expected answer.
 */
#include <gtest/gtest.h>

#include "App/Shell/PdfOutput.hpp"

using tolva::FileStamp;
using tolva::PdfOutput;

TEST(PdfOutput, OnlyAFileThisRunWroteCounts) {
    const FileStamp old{1, 100, 5000, 1'000'000'000};
    // Works on a copy of the old stamp, so a row changes one field and the base stays the same for
    // the others.
    const auto with = [&](auto change) {
        FileStamp stamp = old;
        change(stamp);
        return stamp;
    };
    struct Case {
        const char* name;
        std::optional<FileStamp> before;
        std::optional<FileStamp> after;
        const char* head;
        bool isNew;
    };
    // One nanosecond or another inode is enough to count as new. The head must go beyond "%PDF":
    // those four characters alone are refused.
    const Case cases[] = {
        {"new file", std::nullopt, old, "%PDF-1.4", true},
        {"old file rewritten later", old, with([](FileStamp& s) { s.modifiedNanoseconds += 1; }),
         "%PDF-1.4", true},
        {"old file replaced by another", old, with([](FileStamp& s) { s.inode = 101; }), "%PDF-1.4",
         true},
        {"old file, same size and time", old, old, "%PDF-1.4", false},
        {"nothing written", std::nullopt, std::nullopt, "", false},
        {"old file removed", old, std::nullopt, "", false},
        {"empty file", std::nullopt, with([](FileStamp& s) { s.size = 0; }), "", false},
        {"not a PDF", std::nullopt, old, "<html>", false},
        {"cut short before the version", std::nullopt, old, "%PDF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfOutput::isNew(c.before, c.after, c.head), c.isNew) << c.name;
    }
}
