#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

// Owning handles for GLib's and GObject's C objects, for the places that use the C API
// directly; gtkmm code keeps Glib::RefPtr.
namespace tolva::glib {

struct ObjectDeleter {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
struct FreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// A reference to a GObject (GAppInfo, WebKitSettings, PangoLayout ...), dropped on destruction.
template <typename T>
using Object = std::unique_ptr<T, ObjectDeleter>;
// Text that GLib allocated and the caller frees.
using Chars = std::unique_ptr<gchar, FreeDeleter>;
using Error = std::unique_ptr<GError, ErrorDeleter>;
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

}  // namespace tolva::glib
