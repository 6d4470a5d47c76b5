/*
 * Keeps a GTK text buffer and the edit cycle's text in step, in both directions. Typing, pasting
 * and undo reach the insert and erase handlers, which pass the change to the mirror and the cycle
 * before GTK applies it; finishChange then closes it with didChange and refreshes the tags. The
 * other way, the cycle calls textReplaced to load the buffer and stylesDidChange to tag it. depth_
 * holds back the finish while a step is open, and loading_ silences the handlers while the buffer
 * is filled from the model.
 */
#include "App/Editing/Gtk/LiveTextView.hpp"

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/scrolledwindow.h>

#include "App/Editing/Gtk/LiveViewDecorations.hpp"
#include "Platform/Unicode.hpp"

namespace tolva {

namespace {

void snapshotLayer(GtkTextView* view, GtkTextViewLayer layer, GtkSnapshot* snapshot) {
    // Looked up from GTK's own type, not from the instance's class: that slot holds this function,
    // and calling it would recurse without end.
    auto* parent = GTK_TEXT_VIEW_CLASS(g_type_class_peek(GTK_TYPE_TEXT_VIEW));
    if (parent->snapshot_layer) parent->snapshot_layer(view, layer, snapshot);
    if (layer != GTK_TEXT_VIEW_LAYER_BELOW_TEXT) return;
    // Null when the C object has no C++ wrapper of this type, and then nothing extra is drawn.
    auto* self =
        dynamic_cast<LiveTextView*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(view)));
    if (self) self->snapshotBelowTextForClass(snapshot);
}

void classInit(void* gClass, void*) {
    GTK_TEXT_VIEW_CLASS(gClass)->snapshot_layer = &snapshotLayer;
}

}  // namespace

// Only hands classInit to glibmm, which runs it when it registers the custom type; for that, this
// base has to be constructed before Gtk::TextView.
LiveTextViewClass::LiveTextViewClass() : Glib::ExtraClassInit(&classInit) {}

// A main-loop source that the edit cycle can cancel by dropping its handle.
class LiveTextView::Timer : public LiveEditHost::Task {
  public:
    explicit Timer(sigc::connection connection) : connection_(std::move(connection)) {}
    // Disconnecting a source that has already fired does nothing, so the handle may be dropped
    // before or after the task has run.
    ~Timer() override { connection_.disconnect(); }

  private:
    sigc::connection connection_;
};

// The type name makes gtkmm register a separate GObject class, so the changed snapshot_layer slot
// affects this view and leaves plain text views alone.
LiveTextView::LiveTextView(const Palette& palette, const FontSettings& fonts)
    : Glib::ObjectBase("TolvaLiveTextView"),
      LiveTextViewClass(),
      Gtk::TextView(),
      mirror_(get_buffer()),
      typedReplacement_(*this),
      cycle_(*this, palette, fonts),
      chrome_(Gtk::CssProvider::create()) {
    add_css_class("tolva-live");
    set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    set_top_margin(LiveEditCycle::verticalInset);
    set_bottom_margin(LiveEditCycle::verticalInset);
    set_left_margin(static_cast<int>(LiveEditCycle::column.minimumInset));
    set_right_margin(static_cast<int>(LiveEditCycle::column.minimumInset));
    get_style_context()->add_provider(chrome_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    const auto buffer = get_buffer();
    buffer->set_enable_undo(true);
    // Every connection is dropped with the view: the buffer and the C object can outlive it.
    connections_ = {
        buffer->signal_insert().connect(sigc::mem_fun(*this, &LiveTextView::onInsert), false),
        buffer->signal_insert().connect(
            [this](const Gtk::TextIter&, const Glib::ustring&, int) { afterChange(); }, true),
        buffer->signal_erase().connect(sigc::mem_fun(*this, &LiveTextView::onErase), false),
        buffer->signal_erase().connect(
            [this](const Gtk::TextIter&, const Gtk::TextIter&) { afterChange(); }, true),
        buffer->signal_begin_user_action().connect([this] { ++depth_; }, true),
        buffer->signal_end_user_action().connect([this] { stepEnded(); }, true),
        // An undo or redo step may replace text in several pieces: one change.
        buffer->signal_undo().connect([this] { ++depth_; }, false),
        buffer->signal_undo().connect([this] { stepEnded(); }, true),
        buffer->signal_redo().connect([this] { ++depth_; }, false),
        buffer->signal_redo().connect([this] { stepEnded(); }, true),
        buffer->signal_mark_set().connect(sigc::mem_fun(*this, &LiveTextView::onMarkSet), true),
    };
    // Plain g_signal_connect handlers run ahead of GTK's default ones, which is what lets onCopy
    // and onCut stop the emission in time.
    handlers_ = {
        g_signal_connect(gobj(), "preedit-changed", G_CALLBACK(&LiveTextView::onPreeditChanged),
                         this),
        g_signal_connect(gobj(), "copy-clipboard", G_CALLBACK(&LiveTextView::onCopy), this),
        g_signal_connect(gobj(), "cut-clipboard", G_CALLBACK(&LiveTextView::onCut), this),
    };

    // A pointer button held over the text is a selection still being made: concealment
    // waits for its release, so the text does not move under the pointer. The controller
    // only watches; every event goes on to the view.
    auto pointer = Gtk::EventControllerLegacy::create();
    // In the capture phase the press is seen before the view's own gestures move the caret, so
    // those moves are already reported as still selecting.
    pointer->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    connections_.push_back(pointer->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
            const Gdk::Event::Type type = event->get_event_type();
            if (type == Gdk::Event::Type::BUTTON_PRESS && event->get_button() == 1) {
                stillSelecting_ = true;
            } else if (type == Gdk::Event::Type::BUTTON_RELEASE && event->get_button() == 1 &&
                       stillSelecting_) {
                // Cleared before the cycle is told. The release itself need not move a mark, so
                // without this call the cycle would not learn that the drag is over.
                stillSelecting_ = false;
                cycle_.selectionChanged(false);
            }
            return false;
        },
        false));
    add_controller(pointer);
    // The view has no parent yet, so this styles the view alone; on_realize repeats it for the
    // scrolled window.
    applyChrome();
    // Comes last because the decorations call back into the view at once, setting its painter and
    // adding controllers.
    decorations_ = std::make_unique<LiveViewDecorations>(*this);
}

LiveTextView::~LiveTextView() {
    // The handlers hold a bare pointer to this view, so they have to go before any member they use
    // is destroyed.
    for (sigc::connection& connection : connections_) connection.disconnect();
    for (gulong handler : handlers_) g_signal_handler_disconnect(gobj(), handler);
}

void LiveTextView::stepEnded() {
    // Only the outermost end finishes the change: from a depth of 2 the first end leaves 1 and
    // does nothing, the second reaches 0. An end without a begin is ignored, so the count never
    // goes negative.
    if (depth_ > 0 && --depth_ == 0) finishChange();
}

void LiveTextView::on_realize() {
    Gtk::TextView::on_realize();
    applyChrome();  // the scrolled window around the view takes its background too
}

// Called by the class's below-text drawing.
void LiveTextView::snapshotBelowTextForClass(GtkSnapshot* snapshot) {
    if (!belowText_) return;
    // The true makes the wrapper take its own reference; without it, releasing the wrapper would
    // drop the one GTK still holds.
    const auto wrapped = std::dynamic_pointer_cast<Gtk::Snapshot>(Glib::wrap(snapshot, true));
    if (wrapped) belowText_(*wrapped);
}

// The palette strings are pasted in as they stand, so each must already be a valid CSS colour. An
// accent of #3366ff gives a selection of alpha(#3366ff, 0.25), a quarter opaque.
std::string LiveTextView::chromeCSS(const Palette& p) {
    std::string css;
    css += "textview.tolva-live, textview.tolva-live > text { background-color: " + p.bg +
           "; color: " + p.fg + "; caret-color: " + p.accent + "; }\n";
    css += "textview.tolva-live > text > selection { background-color: alpha(" + p.accent +
           ", 0.25); }\n";
    return css;
}

void LiveTextView::applyChrome() {
    chrome_->load_from_data(chromeCSS(cycle_.palette()));
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_parent())) {
        // The provider is added to the scrolled window once; later calls only reload its contents,
        // so providers do not pile up.
        if (!scrollerChrome_) {
            scrollerChrome_ = Gtk::CssProvider::create();
            scroller->get_style_context()->add_provider(scrollerChrome_,
                                                        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
        scrollerChrome_->load_from_data(
            "scrolledwindow { background-color: " + cycle_.palette().bg + "; }");
    }
    // A new palette or font gives every attribute set a new tag; the old ones go.
    retag_ = true;
    queue_draw();
}

void LiveTextView::setMarkdown(std::u16string_view text) {
    // A whole new text is loaded and tagged while the view shows an empty stand-in buffer:
    // the view then lays the text out once instead of after every tag.
    // The buffer is tagged once, after the new text's first restyle, not also before it.
    const Glib::RefPtr<Gtk::TextBuffer> buffer = mirror_.buffer();
    // The signal handlers are connected to the buffer itself, not to the view's current one, so
    // they survive the swap; loading_ is what keeps them quiet.
    set_buffer(Gtk::TextBuffer::create());
    loading_ = true;
    cycle_.setMarkdown(std::u16string(text));
    loading_ = false;
    set_buffer(buffer);
}

void LiveTextView::setPalette(const Palette& palette) {
    cycle_.setPalette(palette);
    // Drops a retag still pending once the cycle returns, so that a later restyle goes back to the
    // smaller update.
    retag_ = false;
}

void LiveTextView::setFonts(const FontSettings& fonts) {
    cycle_.setFonts(fonts);
    retag_ = false;
}

// --- the edit cycle's host -------------------------------------------------------------------

std::unique_ptr<LiveEditHost::Task> LiveTextView::schedule(std::chrono::milliseconds delay,
                                                           std::function<void()> task) {
    // Returning false removes the source after one run.
    auto once = [task = std::move(task)] {
        task();
        return false;
    };
    // A zero delay becomes an idle source, which lets waiting events of default priority go first;
    // 300 ms becomes a timeout of 300.
    sigc::connection connection =
        delay.count() == 0
            ? Glib::signal_idle().connect(once)
            : Glib::signal_timeout().connect(once, static_cast<unsigned>(delay.count()));
    return std::make_unique<Timer>(std::move(connection));
}

void LiveTextView::textReplaced() {
    // The former value is restored rather than false: inside setMarkdown the flag is already set
    // and must stay set until that call is done.
    const bool wasLoading = loading_;
    loading_ = true;
    mirror_.load(cycle_.storage(), false);
    loading_ = wasLoading;
    tagAll_ = true;
}

void LiveTextView::textDidChange() { textChanged_.emit(); }

void LiveTextView::stylesDidChange() {
    // A full retag covers the whole text, so it comes first and also settles a pending tagAll_.
    if (retag_) {
        retag_ = false;
        tagAll_ = false;
        mirror_.retagAll(cycle_.storage());
    } else if (tagAll_) {
        tagAll_ = false;
        mirror_.update(cycle_.storage(), TextRange{0, cycle_.storage().length()});
        // The whole range has just been tagged, so the recorded edits need no update of their own.
        cycle_.storage().clearEdits();
    } else {
        mirror_.update(cycle_.storage());
    }
}

// GTK counts characters and the model counts UTF-16 units, where an emoji takes two, so both ends
// are converted by the mirror. The bounds come in ascending order; with no selection both are the
// caret and the length is 0.
TextRange LiveTextView::selection() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_selection_bounds(mirror_.buffer()->gobj(), &start, &end);
    const std::size_t lo = mirror_.textOffset(gtk_text_iter_get_offset(&start));
    return TextRange{lo, mirror_.textOffset(gtk_text_iter_get_offset(&end)) - lo};
}

void LiveTextView::select(TextRange range) {
    const TextRange r = cycle_.storage().clamp(range);
    // The first argument is the caret, so it lands at the end: {2, 3} puts the caret at 5 and the
    // selection bound at 2.
    mirror_.buffer()->select_range(mirror_.iterAt(r.end()), mirror_.iterAt(r.location));
}

void LiveTextView::scrollToSelection() { scroll_to(mirror_.buffer()->get_insert()); }

// --- changes -----------------------------------------------------------------------------------

void LiveTextView::onInsert(const Gtk::TextIter& at, const Glib::ustring& text, int bytes) {
    if (loading_) return;
    // The text is not in the buffer yet, so this is a position in the old text.
    const std::size_t offset = mirror_.offsetOf(at);
    // The signal counts bytes, not characters: "é" arrives as one character with a count of 2.
    const std::u16string inserted =
        unicode::fromUTF8(std::string_view(text.data(), static_cast<std::size_t>(bytes)));
    mirror_.noteReplaced(TextRange{offset, 0}, inserted);
    cycle_.shouldChange(TextRange{offset, 0}, inserted);
    changing_ = true;
}

void LiveTextView::onErase(const Gtk::TextIter& start, const Gtk::TextIter& end) {
    if (loading_) return;
    const std::size_t lo = mirror_.offsetOf(start);
    const std::size_t hi = mirror_.offsetOf(end);
    // Accepts the two ends in either order: 7 and 4 give {4, 3}.
    const TextRange range{std::min(lo, hi), (lo > hi ? lo - hi : hi - lo)};
    mirror_.noteReplaced(range, u"");
    cycle_.shouldChange(range, u"");
    changing_ = true;
}

void LiveTextView::afterChange() {
    // Runs after GTK has applied the text. Inside an open step the finish is left to stepEnded.
    if (!loading_ && depth_ == 0) finishChange();
}

void LiveTextView::finishChange() {
    // A step that touched no text ends here without a didChange.
    if (!changing_) return;
    // Cleared first, so that a change made from within didChange counts as a new one.
    changing_ = false;
    cycle_.didChange();
    // Typed characters show their typing attributes even while the restyle waits.
    mirror_.update(cycle_.storage());
}

bool LiveTextView::replace(TextRange range, std::u16string_view text) {
    if (!get_editable()) return false;
    const TextRange r = cycle_.storage().clamp(range);
    const auto& buffer = mirror_.buffer();
    beginAction();
    // Erase and insert come back through onErase and onInsert, so the model is not touched here.
    // Replacing {4, 3} reports that erase, then an insert at 4, then one didChange. The returned
    // iterator is used because the edit invalidates the earlier ones.
    Gtk::TextIter at = buffer->erase(mirror_.iterAt(r.location), mirror_.iterAt(r.end()));
    if (!text.empty()) buffer->insert(at, TextTagMirror::bufferText(text));
    endAction();
    return true;
}

// Each begin needs its end: while one is open, depth_ stays above 0 and didChange is held back.
void LiveTextView::beginAction() { mirror_.buffer()->begin_user_action(); }
void LiveTextView::endAction() { mirror_.buffer()->end_user_action(); }

void LiveTextView::onMarkSet(const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
    if (loading_ || !mark) return;
    GtkTextBuffer* buffer = mirror_.buffer()->gobj();
    // Other marks in the buffer move too; only the caret and the selection bound make up the
    // selection.
    if (mark->gobj() != gtk_text_buffer_get_insert(buffer) &&
        mark->gobj() != gtk_text_buffer_get_selection_bound(buffer)) {
        return;
    }
    cycle_.selectionChanged(stillSelecting_);
}

void LiveTextView::onPreeditChanged(GtkTextView*, char* preedit, gpointer self) {
    auto* view = static_cast<LiveTextView*>(self);
    // Stored before the cycle is told, because composing() answers from this string; an empty
    // preedit means the composition is over.
    view->preedit_ = preedit ? preedit : "";
    view->cycle_.compositionChanged();
}

// The clipboard gets the source text of the selection, hidden markup included (GTK's own copy
// leaves invisible text out).
void LiveTextView::copySelection(bool cut) {
    const TextRange r = selection();
    // With nothing selected the clipboard keeps what it had.
    if (r.length == 0) return;
    get_clipboard()->set_text(
        unicode::toUTF8(cycle_.storage().string().substr(r.location, r.length)));
    // The deletion reaches the cycle through onErase. In a view that is not editable, a cut still
    // copies but deletes nothing.
    if (cut) mirror_.buffer()->erase_selection(true, get_editable());
}

void LiveTextView::onCopy(GtkTextView* view, gpointer self) {
    static_cast<LiveTextView*>(self)->copySelection(false);
    // Otherwise GTK's default handler would run next and overwrite the clipboard with its own
    // copy.
    g_signal_stop_emission_by_name(view, "copy-clipboard");
}

void LiveTextView::onCut(GtkTextView* view, gpointer self) {
    static_cast<LiveTextView*>(self)->copySelection(true);
    g_signal_stop_emission_by_name(view, "cut-clipboard");
}

// --- the text column -------------------------------------------------------------------------

void LiveTextView::size_allocate_vfunc(int width, int height, int baseline) {
    const double inset = LiveEditCycle::column.inset(width);
    // A negative inset_ marks the first allocation, which always sets the margins; later ones do
    // so only when TextColumn reports a change, sparing a needless new layout.
    if (inset_ < 0 || TextColumn::changes(inset_, inset)) {
        // The fraction is cut off, so 42.7 gives margins of 42.
        inset_ = static_cast<int>(inset);
        set_left_margin(inset_);
        set_right_margin(inset_);
        mirror_.setMargins(inset_, inset_);
    }
    Gtk::TextView::size_allocate_vfunc(width, height, baseline);
}

}  // namespace tolva
