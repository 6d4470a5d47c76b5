/*
 * Turns key presses and primary-button clicks on a decorated text view into edits or opened links.
 * A key is translated by keyPress and routed by LiveInput, and a click is tested first for a task
 * box and then, with Ctrl held, for a link. Resulting edits go through apply, which drives the
 * view by way of ViewTarget and keeps the step's name once the edit is accepted.
 */
#include "App/Editing/Gtk/LiveViewInput.hpp"

#include "App/Editing/EditTarget.hpp"
#include "App/Editing/Gtk/TextViewGeometry.hpp"
#include "App/Editing/LiveDecorations.hpp"
#include "App/Editing/LiveInput.hpp"
#include "Platform/ExternalLink.hpp"

namespace tolva {

namespace {

// The text view as LiveInput::apply drives it. The change runs inside one action of the view,
// so the buffer's history keeps it as one step and never joins later typing to it.
class ViewTarget : public EditTarget {
  public:
    ViewTarget(DecoratedView& view, std::string& name) : view_(view), name_(name) {}

    std::size_t length() const override { return view_.storage().length(); }
    // Returning true leaves an action open that didChange must close, so the two have to be called
    // as a pair. A refusal opens none.
    bool shouldChange(TextRange, std::u16string_view) override {
        if (!view_.textView().get_editable()) return false;
        view_.beginAction();
        return true;
    }
    // Runs inside the action opened by shouldChange, so the view's own bracket joins that step.
    void replace(TextRange range, std::u16string_view text) override { view_.replace(range, text); }
    void didChange() override { view_.endAction(); }
    void nameStep(std::string_view name) override { name_ = name; }
    void select(TextRange selection) override { view_.select(selection); }
    void scrollToSelection() override { view_.scrollToSelection(); }

  private:
    DecoratedView& view_;
    std::string& name_;
};

}  // namespace

LiveViewInput::LiveViewInput(DecoratedView& view)
    : view_(view), click_(Gtk::GestureClick::create()), keys_(Gtk::EventControllerKey::create()) {
    click_->set_button(GDK_BUTTON_PRIMARY);
    click_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    click_->signal_pressed().connect(sigc::mem_fun(*this, &LiveViewInput::onPressed));
    keys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // The false connects ahead of the default handler, which gtkmm needs for the returned bool to
    // decide whether the key goes on.
    keys_->signal_key_pressed().connect(sigc::mem_fun(*this, &LiveViewInput::onKeyPressed), false);
    view_.textView().add_controller(click_);
    view_.textView().add_controller(keys_);
}

LiveViewInput::~LiveViewInput() {
    // The widget would otherwise keep controllers whose handlers point to this destroyed object.
    view_.textView().remove_controller(click_);
    view_.textView().remove_controller(keys_);
}

bool LiveViewInput::apply(const EditAssist::Edit& edit, std::string_view name) {
    // A refused edit is no step and leaves the last step's name alone.
    std::string named;
    ViewTarget target(view_, named);
    if (!LiveInput::apply(target, edit, name)) return false;
    lastStepName_ = std::move(named);
    return true;
}

KeyPress LiveViewInput::keyPress(guint keyval, GdkModifierType state) {
    KeyPress press;
    const auto held = [&](GdkModifierType mask) { return (state & mask) != 0; };
    press.modifiers = (held(GDK_SHIFT_MASK) ? KeyPress::shift : 0u) |
                      (held(GDK_CONTROL_MASK) ? KeyPress::control : 0u) |
                      (held(GDK_ALT_MASK) ? KeyPress::alt : 0u) |
                      (held(GDK_SUPER_MASK) ? KeyPress::super : 0u) |
                      (held(GDK_HYPER_MASK) ? KeyPress::hyper : 0u) |
                      (held(GDK_META_MASK) ? KeyPress::meta : 0u) |
                      (held(GDK_LOCK_MASK) ? KeyPress::capsLock : 0u);
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            press.key = KeyPress::Key::enter;
            break;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
            // Shift+Tab can arrive as a plain Tab with Shift held or as the separate left-tab key;
            // both end up as backtab.
            press.key = held(GDK_SHIFT_MASK) ? KeyPress::Key::backtab : KeyPress::Key::tab;
            break;
        case GDK_KEY_ISO_Left_Tab:
            press.key = KeyPress::Key::backtab;
            break;
        default:
            // Lower-cased first, so Ctrl+B gives the letter b with Shift or Caps Lock on too;
            // those still show in the modifiers. Space and function keys have no visible character
            // and leave the key at its default.
            if (const gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
                g_unichar_isgraph(c)) {
                press.key = KeyPress::Key::letter;
                press.letter = c;
            }
    }
    return press;
}

bool LiveViewInput::onKeyPressed(guint keyval, guint, Gdk::ModifierType state) {
    // Keys are the input method's while it composes, and the view's only while it has the
    // focus.
    if (view_.composing() || !view_.textView().is_focus()) return false;
    const std::optional<LiveInput::Step> step = LiveInput::route(
        keyPress(keyval, static_cast<GdkModifierType>(state)), view_.storage(), view_.selection());
    // No step means that the routing has no use for the key, and the text view handles it as
    // usual.
    if (!step) return false;
    // The result is not looked at: a routed key counts as handled even if the view is not
    // editable.
    apply(step->edit, step->name);
    return true;
}

void LiveViewInput::onPressed(int, double x, double y) {
    const TextViewGeometry geometry(view_);
    // The click comes in widget coordinates, which differ from the buffer's once the view is
    // scrolled.
    const Point p = geometry.toBuffer(Point{x, y});
    const AttributedText& text = view_.storage();

    if (const auto box = LiveDecorations::taskBox(text, geometry, p)) {
        // Claiming the press keeps the text view from also moving the caret or starting a
        // selection with it.
        click_->set_state(Gtk::EventSequenceState::CLAIMED);
        const LiveInput::Step step = LiveInput::toggleTask(*box, view_.selection());
        apply(step.edit, step.name);
        return;
    }
    const bool ctrl = (click_->get_current_event_state() & Gdk::ModifierType::CONTROL_MASK) ==
                      Gdk::ModifierType::CONTROL_MASK;
    // Without Ctrl a press on a link is an ordinary click, so the caret can be placed inside the
    // link's text.
    if (ctrl) {
        if (const std::optional<std::string> uri = LiveDecorations::link(text, geometry, p)) {
            click_->set_state(Gtk::EventSequenceState::CLAIMED);
            ExternalLink::open(*uri);
            return;
        }
    }
    // Any other click is the text view's.
    click_->set_state(Gtk::EventSequenceState::DENIED);
}

}  // namespace tolva
