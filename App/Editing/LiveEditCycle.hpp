#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editing/FontSettings.hpp"
#include "App/Editing/LiveEditHost.hpp"
#include "App/Editing/LiveStyle.hpp"
#include "App/Editing/LiveStyler.hpp"
#include "App/Editing/Palette.hpp"
#include "App/Editing/TextColumn.hpp"
#include "Platform/AttributedText.hpp"

namespace tolva {

// The live editor's edit cycle, free of any widget: it owns the text storage (the truth that
// the view mirrors), records the one edit a change makes, restyles at once or after a pause
// for long texts, and conceals markup outside the lines being edited. The view reports
// change requests, finished changes, selection moves and the input method's composition;
// the cycle answers through its host. Main thread only.
class LiveEditCycle {
  public:
    // Texts longer than this restyle a pause after the last change instead of at once.
    static constexpr std::size_t deferLimit = 30'000;
    static constexpr std::chrono::milliseconds deferDelay{150};
    // The text column: about 700 points wide, centred, at least 32 points in from each side;
    // 44 points above and below the text.
    static constexpr TextColumn column{700, 32};
    static constexpr int verticalInset = 44;

    // The replaced range and the length of its replacement, in UTF-16 units.
    struct PendingEdit {
        TextRange range;
        std::size_t newLength = 0;
        friend bool operator==(const PendingEdit&, const PendingEdit&) = default;
    };

    LiveEditCycle(LiveEditHost& host, Palette palette,
                  FontSettings fonts = FontSettings{TextFont::geist, CodeFont::geistMono, 16});
    LiveEditCycle(const LiveEditCycle&) = delete;
    LiveEditCycle& operator=(const LiveEditCycle&) = delete;

    const AttributedText& storage() const { return storage_; }
    AttributedText& storage() { return storage_; }
    const Palette& palette() const { return style_.p; }
    const FontSettings& fonts() const { return style_.fonts; }

    // Replaces the whole text (no edit recorded) and restyles it all; the caret goes to the
    // old location where it still fits, else to the end.
    void setMarkdown(std::u16string text);
    // Each restyles the whole text when the value differs; the result says whether it did.
    bool setPalette(const Palette& palette);
    bool setFonts(const FontSettings& fonts);

    // A change request: `text` is to replace `range`. Refused (false, nothing changes) when
    // the view is not editable. Otherwise the edit is recorded and applied to the storage,
    // the new characters carrying the cleaned typing attributes. The first request since the
    // last restyle is the pending edit; an insertion right after what the same change already
    // inserted continues that edit (GTK splits a replacement into a deletion and an insertion
    // at the same place); any other request sets the full restyle.
    bool shouldChange(TextRange range, std::u16string_view text, bool editable = true);
    // The change is finished.
    void didChange();
    // The selection moved; `stillSelecting` while a pointer drag is still making it.
    void selectionChanged(bool stillSelecting);
    // The input method's preedit appeared, changed or went away.
    void compositionChanged();

    // Parses and restyles the dirty region (or everything), conceals its lines and the lines
    // revealed before.
    void restyle();
    // The lines of the selection, widened to the whole code block when the selection starts
    // in one.
    TextRange activeRange() const;
    // Shows the markup of the active lines and hides that of the lines revealed before.
    void updateConcealment();
    // The attributes typed text takes when it replaces `range`: those of the text there
    // without the markup keys, in the palette's text colour where they would take a marker's
    // or the clear colour.
    TextAttributes typingAttributes(TextRange range) const;

    // State, for the view and for tests.
    const std::optional<PendingEdit>& pendingEdit() const { return pendingEdit_; }
    bool needsFull() const { return needsFull_; }
    bool inEdit() const { return inEdit_; }
    TextRange revealed() const { return revealed_; }
    bool restylePending() const { return debounce_ != nullptr; }
    const LiveStyler::Signature& signature() const { return signature_; }
    // How many restyles ran, and the region of the last one: for tests and measures.
    std::size_t restyles() const { return restyles_; }
    TextRange lastRegion() const { return lastRegion_; }

  private:
    LiveStyle style_;
    LiveEditHost& host_;
    AttributedText storage_;
    LiveStyler::Signature signature_;
    std::optional<PendingEdit> pendingEdit_;
    bool needsFull_ = false;
    bool inEdit_ = false;
    bool editOfThisChange_ = false;   // the pending edit was recorded by the change under way
    bool heldByComposition_ = false;  // a finished change waits for the composition to end
    TextRange revealed_;
    std::unique_ptr<LiveEditHost::Task> debounce_;
    std::unique_ptr<LiveEditHost::Task> check_;
    bool checkScheduled_ = false;
    std::size_t restyles_ = 0;
    TextRange lastRegion_;
};

}  // namespace tolva
