#pragma once

// The two attachments of a coupler: an editor's vertical adjustment and a preview's web view.
#include "App/Editing/Gtk/EditorScrollAttachment.hpp"
#include "App/Editing/Gtk/PreviewScrollAttachment.hpp"
