#pragma once

// The start of a test program that drives real widgets: the toolkit on the display, unless the
// tests are only being listed (at build time, without a display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <cstdio>

namespace tolva::testing {

// Whether the toolkit is ready (or not needed); reports a missing display.
inline bool startToolkit() {
    if (GTEST_FLAG_GET(list_tests)) return true;
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return false;
    }
    Gtk::init_gtkmm_internals();
    return true;
}

// The main() of a widget test program.
inline int runDisplayTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!startToolkit()) return 1;
    return RUN_ALL_TESTS();
}

}  // namespace tolva::testing
