#include "App/Editing/Gtk/CodeEditor.hpp"

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "App/Editing/AppTheme.hpp"
#include "Platform/Color.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

int nextEditorNumber() {
    static int count = 0;
    return ++count;
}

void appendNumber(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A colour as CSS, numbers written without the locale.
std::string css(const Color& color, double alpha) {
    std::string out = "rgba(";
    for (double c : {color.red, color.green, color.blue}) {
        appendNumber(out, std::lround(std::clamp(c, 0.0, 1.0) * 255));
        out += ',';
    }
    appendNumber(out, alpha);
    out += ')';
    return out;
}

std::string quoted(const std::string& family) {
    std::string out = "\"";
    for (char c : family) {
        if (c == '"' || c == '\\') out += '\\';
        if (c != '\n') out += c;
    }
    return out + "\"";
}

}  // namespace

CodeEditor::CodeEditor()
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      palette_(AppTheme(AppTheme::latte).palette()),
      find_(view_),
      cssName_("tolva-code-" + std::to_string(nextEditorNumber())) {
    set_name(cssName_);
    add_css_class("tolva-code");

    view_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    view_.set_monospace(true);
    view_.set_hexpand(true);
    view_.set_vexpand(true);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_child(view_);
    scroller_.set_hexpand(true);
    scroller_.set_vexpand(true);
    append(find_);
    append(scroller_);
    find_.attach(*this);

    const Glib::RefPtr<Gtk::TextBuffer> buffer = view_.get_buffer();
    buffer->set_enable_undo(true);
    mirror_ = std::make_unique<TextTagMirror>(buffer);
    // Before the buffer's own handlers, while the iterators still show the old text.
    buffer->signal_insert().connect(
        [this](Gtk::TextIter& at, const Glib::ustring& text, int) { onInsert(at, text); }, false);
    buffer->signal_erase().connect(
        [this](Gtk::TextIter& start, Gtk::TextIter& end) { onErase(start, end); }, false);
    // After them the change is done; the buffer's own `changed` comes too early for that,
    // from inside its handlers.
    buffer->signal_insert().connect(
        [this](Gtk::TextIter&, const Glib::ustring&, int) { changeDone(); }, true);
    buffer->signal_erase().connect([this](Gtk::TextIter&, Gtk::TextIter&) { changeDone(); }, true);
    buffer->signal_begin_user_action().connect([this] { ++userActions_; });
    buffer->signal_end_user_action().connect([this] { onEndUserAction(); });
    preeditHandler_ = g_signal_connect(view_.gobj(), "preedit-changed",
                                       G_CALLBACK(&CodeEditor::onPreeditChanged), this);

    css_ = Gtk::CssProvider::create();
    Gtk::StyleContext::add_provider_for_display(display_, css_,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    restyleAll();
}

CodeEditor::~CodeEditor() {
    restyleAllIdle_.disconnect();
    g_signal_handler_disconnect(view_.gobj(), preeditHandler_);
    Gtk::StyleContext::remove_provider_for_display(display_, css_);
}

void CodeEditor::setText(const std::string& utf8) {
    std::u16string text = unicode::fromUTF8(utf8);
    if (text == model_.string()) return;
    const Glib::RefPtr<Gtk::TextBuffer> buffer = view_.get_buffer();
    const std::size_t caret = mirror_->offsetOf(buffer->get_insert()->get_iter());
    loading_ = true;
    model_ = AttributedText(std::move(text));
    mirror_->load(model_);
    loading_ = false;
    pending_ = false;
    buffer->place_cursor(mirror_->iterAt(std::min(caret, model_.length())));
    scheduleRestyleAll();
}

std::string CodeEditor::text() const { return unicode::toUTF8(model_.string()); }

void CodeEditor::setPalette(const Palette& palette) {
    if (palette == palette_) return;
    palette_ = palette;
    scheduleRestyleAll();
}

void CodeEditor::setFonts(const FontSettings& fonts) {
    if (fonts == fonts_) return;
    fonts_ = fonts;
    scheduleRestyleAll();
}

void CodeEditor::focusText() { view_.grab_focus(); }

Glib::RefPtr<Gtk::Adjustment> CodeEditor::verticalAdjustment() {
    return scroller_.get_vadjustment();
}

// Every change of the buffer's characters is carried into the styled text and the mirror's
// offsets at once, so the two never disagree; the styling waits for the change to finish.
void CodeEditor::onInsert(const Gtk::TextIter& at, const Glib::ustring& text) {
    if (loading_) return;
    const std::u16string inserted = unicode::fromUTF8(text.raw());
    const TextRange range{mirror_->offsetOf(at), 0};
    mirror_->noteReplaced(range, inserted);
    model_.replace(range, inserted);
    pending_ = true;
}

void CodeEditor::onErase(const Gtk::TextIter& start, const Gtk::TextIter& end) {
    if (loading_) return;
    const std::size_t lo = mirror_->offsetOf(start);
    const std::size_t hi = mirror_->offsetOf(end);
    const TextRange range{std::min(lo, hi), std::max(lo, hi) - std::min(lo, hi)};
    mirror_->noteReplaced(range, u"");
    model_.replace(range, u"");
    pending_ = true;
}

// A change is complete at the end of the outermost user action (typing over a selection
// deletes and inserts inside one), or at once for a change outside any (undo and redo).
void CodeEditor::changeDone() {
    if (!loading_ && userActions_ == 0) changeFinished();
}

void CodeEditor::onEndUserAction() {
    if (userActions_ > 0) --userActions_;
    if (userActions_ == 0) changeFinished();
}

void CodeEditor::changeFinished() {
    if (!pending_) return;
    pending_ = false;
    textChanged_.emit();
    if (!composing_) restyleEdited();
}

void CodeEditor::onPreeditChanged(GtkTextView*, const char* preedit, gpointer self) {
    auto* editor = static_cast<CodeEditor*>(self);
    editor->composing_ = preedit && *preedit;
    if (!editor->composing_ && !editor->pending_) editor->restyleEdited();
}

// Restyles the lines that the characters changed since the last restyle reach, and re-tags
// only what the styler changed.
void CodeEditor::restyleEdited() {
    if (restyleAllPending_) {
        restyleAll();
        return;
    }
    const auto& edits = model_.edits();
    if (!edits) return;
    if (edits->characters) {
        styler_.restyle(model_, palette_, fonts_, edits->range, edits->changeInLength);
    }
    mirror_->update(model_);
}

// A new text, palette or fonts restyle the whole text once, before the view is next drawn, so
// that setting all three styles and tags it once; an edit before then restyles at once.
void CodeEditor::scheduleRestyleAll() {
    if (restyleAllPending_) return;
    restyleAllPending_ = true;
    restyleAllIdle_ = Glib::signal_idle().connect(
        [this] {
            if (!composing_) restyleAll();
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void CodeEditor::restyleAll() {
    restyleAllIdle_.disconnect();
    restyleAllPending_ = false;
    styler_.apply(model_, palette_, fonts_);
    if (chromeApplied_ && chromeApplied_->first == palette_ && chromeApplied_->second == fonts_) {
        mirror_->update(model_);
        return;
    }
    // New colours or fonts: the tags of the old ones are dropped rather than kept unused.
    applyChrome();
    chromeApplied_.emplace(palette_, fonts_);
    mirror_->retagAll(model_);
}

// The window colours: background, caret in the accent colour, selection the accent at a
// quarter strength, and the base font for text that is not tagged yet.
void CodeEditor::applyChrome() {
    const TextAttributes base = MarkdownStyler::baseAttributes(palette_, fonts_);
    const Color bg = Color::fromHex(palette_.bg);
    const Color accent = Color::fromHex(palette_.accent);
    const std::string id = "#" + cssName_;
    std::string sheet;
    sheet += id + "," + id + " scrolledwindow," + id + " textview," + id +
             " textview text{background-color:" + css(bg, 1) + ";}";
    sheet += id + " textview text{color:" + css(*base.foreground, 1) +
             ";caret-color:" + css(accent, 1) + ";font-family:" + quoted(base.font->family) +
             ";font-size:";
    appendNumber(sheet, base.font->size);
    sheet += "px;font-weight:400;}";
    sheet += id + " textview text selection," + id +
             " textview text selection:focus-within{background-color:" + css(accent, 0.25) +
             ";color:inherit;}";
    css_->load_from_data(sheet);
}

}  // namespace tolva
