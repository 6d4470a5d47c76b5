/*
 * Carries each change from request to styled text. `shouldChange` applies it to the storage and
 * records it, `didChange` restyles now or later, and `restyle` uses the record to limit its work,
 * then clears it. `needsFull_` overrides the record whenever one edit can't describe what
 * happened. Between request and finish `inEdit_` holds back concealment, which otherwise follows
 * the selection.
 */
#include "App/Editing/LiveEditCycle.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "App/Editing/EditorAttributes.hpp"

namespace tolva {

namespace {

// Covers any gap between the two as well: {2, 3} and {10, 2} give {2, 10}.
TextRange unionOf(TextRange a, TextRange b) {
    const std::size_t lo = std::min(a.location, b.location);
    const std::size_t hi = std::max(a.end(), b.end());
    return TextRange{lo, hi - lo};
}

std::size_t intersectionLength(TextRange a, TextRange b) {
    const std::size_t lo = std::max(a.location, b.location);
    const std::size_t hi = std::min(a.end(), b.end());
    // Ranges that are apart or just touch give 0; the test also keeps the unsigned subtraction
    // from wrapping.
    return hi > lo ? hi - lo : 0;
}

}  // namespace

LiveEditCycle::LiveEditCycle(LiveEditHost& host, Palette palette, FontSettings fonts)
    : style_{std::move(palette), fonts}, host_(host) {}

void LiveEditCycle::setMarkdown(std::u16string text) {
    // Read before the host hears of the new text, as its selection may not survive that.
    const std::size_t caret = host_.selection().location;
    storage_ = AttributedText(std::move(text), style_.base());
    host_.textReplaced();
    host_.select(TextRange{std::min(storage_.length(), caret), 0});
    needsFull_ = true;
    pendingEdit_.reset();
    restyle();
}

bool LiveEditCycle::setPalette(const Palette& palette) {
    if (palette == style_.p) return false;
    style_.p = palette;
    host_.applyChrome();
    needsFull_ = true;
    pendingEdit_.reset();
    restyle();
    return true;
}

bool LiveEditCycle::setFonts(const FontSettings& fonts) {
    if (fonts == style_.fonts) return false;
    style_.fonts = fonts;
    host_.applyChrome();
    needsFull_ = true;
    pendingEdit_.reset();
    restyle();
    return true;
}

bool LiveEditCycle::shouldChange(TextRange range, std::u16string_view text, bool editable) {
    if (!editable) return false;
    const TextRange r = storage_.clamp(range);
    // Replacing {5, 3} by "ab" can arrive as a deletion and an insertion at 5. The first records
    // {5, 3} with length 0; the second sits at 5 + 0 and raises the length to 2. A further
    // insertion at 7 would continue it too.
    if (inEdit_ && editOfThisChange_ && pendingEdit_ && r.length == 0 &&
        r.location == pendingEdit_->range.location + pendingEdit_->newLength) {
        pendingEdit_->newLength += text.size();
    } else if (!pendingEdit_) {
        pendingEdit_ = PendingEdit{r, text.size()};
        editOfThisChange_ = true;
    } else {
        // A separate edit can't be merged into the one record, so the region can no longer be
        // derived from it.
        needsFull_ = true;
    }
    inEdit_ = true;
    // The typing attributes are worked out before the replacement happens, while the old
    // characters are still there to read.
    storage_.replace(r, text, typingAttributes(r));
    return true;
}

void LiveEditCycle::didChange() {
    inEdit_ = false;
    editOfThisChange_ = false;
    host_.textDidChange();
    if (host_.composing()) {
        // No restyle while a preedit is shown; the change that ends it restyles everything.
        needsFull_ = true;
        heldByComposition_ = true;
        return;
    }
    if (storage_.length() > deferLimit) {
        if (!pendingEdit_) needsFull_ = true;
        // The record outlives the pause. Another change in that time finds it set but not its own,
        // and so asks for a full restyle.
        debounce_ = host_.schedule(deferDelay, [this] { restyle(); });
        return;
    }
    restyle();
}

void LiveEditCycle::selectionChanged(bool stillSelecting) {
    if (stillSelecting) return;
    if (!inEdit_) {
        updateConcealment();
        return;
    }
    // The selection moved inside a change; should the change never be reported finished,
    // this restyles everything once the loop is idle.
    if (checkScheduled_) return;
    checkScheduled_ = true;
    check_ = host_.schedule(std::chrono::milliseconds(0), [this] {
        checkScheduled_ = false;
        // The change was finished in the meantime, so `didChange` has already dealt with it.
        if (!inEdit_) return;
        inEdit_ = false;
        editOfThisChange_ = false;
        needsFull_ = true;
        pendingEdit_.reset();
        restyle();
    });
}

void LiveEditCycle::compositionChanged() {
    if (host_.composing()) {
        // Whatever the composition commits is restyled whole.
        needsFull_ = true;
        return;
    }
    // With a change still open, its own `didChange` does the restyle, so this one waits for it.
    if (heldByComposition_ && !inEdit_) {
        heldByComposition_ = false;
        restyle();
        return;
    }
    updateConcealment();
}

void LiveEditCycle::restyle() {
    debounce_.reset();
    heldByComposition_ = false;
    const std::size_t length = storage_.length();
    const TextRange all{0, length};
    // Beyond this limit nothing is parsed or concealed: the text gets base attributes and an empty
    // signature.
    if (length > LiveStyler::plainLimit) {
        storage_.setAttributes(style_.base(), all);
        signature_ = LiveStyler::Signature{};
        lastRegion_ = all;
    } else {
        LiveStyler::Parsed parsed = LiveStyler::parse(storage_.string());
        TextRange region = all;
        if (!needsFull_ && pendingEdit_) {
            // Compares the signature of the last restyle with the new one, so `signature_` may be
            // overwritten only afterwards. No result means everything is restyled.
            region = LiveStyler::dirtyRegion(signature_, parsed.signature, pendingEdit_->range,
                                             pendingEdit_->newLength, length)
                         .value_or(all);
        }
        signature_ = std::move(parsed.signature);
        LiveStyler::apply(storage_, parsed, region, style_);
        // The styling resets whole blocks, which can reach lines beyond the region (the
        // earlier lines of a quote or fenced block); those lines are concealed too, so no
        // marker outside the active lines shows after a restyle.
        const TextRange styled =
            storage_.edits() ? unionOf(region, storage_.edits()->range) : region;
        const TextRange active = activeRange();
        const TextRange lines = storage_.clamp(storage_.lineRange(storage_.clamp(styled)));
        if (lines.length > 0) LiveStyler::conceal(storage_, lines, active);
        // `revealed_` holds offsets from before the edit, which may now lie past the end, hence
        // the clamping.
        const TextRange old = storage_.clamp(storage_.lineRange(storage_.clamp(revealed_)));
        // Skipped when the old lines lie wholly inside those just concealed. Old {40, 10} against
        // {45, 20} overlaps by 5, less than 10, so they are done again.
        if (intersectionLength(old, lines) < old.length) {
            LiveStyler::conceal(storage_, old, active);
        }
        revealed_ = active;
        lastRegion_ = region;
    }
    needsFull_ = false;
    pendingEdit_.reset();
    ++restyles_;
    host_.stylesDidChange();
}

TextRange LiveEditCycle::activeRange() const {
    const TextRange selection = storage_.clamp(host_.selection());
    TextRange active = storage_.lineRange(selection);
    // At the very end of the text there is no character whose attribute could be read.
    if (selection.location < storage_.length()) {
        TextRange code;
        const auto& deco = storage_.value(key::mdDeco, selection.location, &code);
        if (deco && *deco == "code") active = unionOf(active, code);
    }
    return active;
}

void LiveEditCycle::updateConcealment() {
    if (inEdit_ || host_.composing()) return;
    const TextRange active = activeRange();
    if (active == revealed_) return;
    const TextRange old = storage_.lineRange(storage_.clamp(revealed_));
    // One span from the old lines to the new, including those between, lets a single pass hide and
    // reveal.
    const TextRange span = storage_.clamp(unionOf(old, active));
    if (span.length > 0) LiveStyler::conceal(storage_, span, active);
    revealed_ = active;
    host_.stylesDidChange();
}

TextAttributes LiveEditCycle::typingAttributes(TextRange range) const {
    const TextRange r = storage_.clamp(range);
    TextAttributes a;
    if (storage_.length() == 0) {
        a = style_.base();
    } else if (r.length > 0 || r.location == 0) {
        // A replacement takes after its first replaced character, and so does typing at the start;
        // elsewhere typing takes after the character before the caret.
        a = storage_.attributes(std::min(r.location, storage_.length() - 1));
    } else {
        a = storage_.attributes(r.location - 1);
    }
    // Must be read before the key is reset below, since the colour choice depends on it.
    const bool marker = key::mdMarker.of(a).has_value();
    key::mdMarker.of(a).reset();
    key::mdHidden.of(a).reset();
    key::mdDeco.of(a).reset();
    key::mdLink.of(a).reset();
    if (marker || a.foreground == Color::clear()) a.foreground = Color::fromHex(style_.p.fg);
    return a;
}

}  // namespace tolva
