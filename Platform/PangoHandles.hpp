#pragma once

#include <pango/pango.h>

#include <memory>

// Owning handles for Pango's plain C objects (its GObjects are glib::Object).
namespace tolva::pango {

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* description) const {
        pango_font_description_free(description);
    }
};

using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

}  // namespace tolva::pango
