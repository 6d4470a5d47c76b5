/*
 * Builds the settings window in code and keeps its controls in step with the settings store in
 * both directions. A control's handler writes to the store; the store's observers call refresh(),
 * which moves the controls to the stored values while `refreshing_` is set, so that the handlers
 * do not write them back. The update check and the default application are not part of the store
 * and have refresh methods of their own. The build methods must run before any refresh, because
 * they fill the pickers and the lists of swatches and paper buttons that refresh() goes through.
 */
#include "App/Shell/Gtk/SettingsWindow.hpp"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <glibmm/fileutils.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/settings.h>
#include <gtkmm/stringlist.h>
#include <pangomm/attrlist.h>

#include <cmath>

#include "App/Editing/AppTheme.hpp"
#include "App/Shell/AppLock.hpp"
#include "App/Shell/Gtk/ThemeSwatch.hpp"
#include "App/Shell/LaunchTasks.hpp"
#include "App/Shell/SettingsForm.hpp"
#include "Platform/ExternalLink.hpp"
#include "Platform/Localization.hpp"
#include "Platform/MainLoop.hpp"
#include "Platform/Resources.hpp"

namespace tolva {

namespace {

constexpr const char* iconName = "org.tolvamd.TolvaMd";

// A titled group of rows: the title above a framed column of rows with rules between them.
struct Section {
    // Both are managed widgets: `outer` has to be appended to a parent, which then keeps the whole
    // group alive.
    Gtk::Box* outer;
    Gtk::Box* rows;
};

Section section(const Glib::ustring& title) {
    auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->add_css_class("heading");
    heading->set_xalign(0);
    outer->append(*heading);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    frame->set_child(*rows);
    outer->append(*frame);
    return {outer, rows};
}

// A row of a section: `label` on the leading side, `content` (if any) on the trailing side.
void addRow(const Section& in, Gtk::Widget& label, Gtk::Widget* content = nullptr) {
    // A rule goes in front of every row but the first, so three rows get two rules and none at the
    // edges.
    if (in.rows->get_first_child()) {
        in.rows->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    row->set_margin_start(12);
    row->set_margin_end(12);
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    // The expanding label takes the spare width and so pushes `content` to the trailing edge.
    // Alignment set on either widget before this call is overwritten.
    label.set_hexpand(true);
    label.set_halign(Gtk::Align::FILL);
    label.set_valign(Gtk::Align::CENTER);
    row->append(label);
    if (content) {
        content->set_valign(Gtk::Align::CENTER);
        content->set_halign(Gtk::Align::END);
        row->append(*content);
    }
    in.rows->append(*row);
}

// The label is managed, so the caller has to put it into a container.
Gtk::Label& textLabel(const Glib::ustring& text, bool secondary = false) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_wrap(true);
    if (secondary) label->add_css_class("dim-label");
    return *label;
}

// A drop-down over the labels of `options`, writing the chosen entry's value through `write`.
template <class Stored, class Write>
void fillPicker(Gtk::DropDown& picker, const std::vector<SettingsForm::Option<Stored>>& options,
                const bool& refreshing, Write write) {
    std::vector<Glib::ustring> labels;
    for (const auto& option : options) labels.emplace_back(option.label);
    // The model is set before the handler is connected, so the selection that comes with a new
    // model is not written to the store.
    picker.set_model(Gtk::StringList::create(labels));
    // The options are copied into the handler and may be temporary at the call. The picker and the
    // flag are held by reference and must outlive the connection; here both are members of the
    // window.
    picker.property_selected().signal_changed().connect([&picker, options, &refreshing, write] {
        const guint at = picker.get_selected();
        // Skips moves made by refresh() and the state with nothing selected, which choose() sets
        // for an unlisted value.
        if (refreshing || at == GTK_INVALID_LIST_POSITION || at >= options.size()) return;
        write(options[at].stored);
    });
}

// Selects the entry whose value is stored. A stored value that is not among the options clears the
// selection instead of showing a wrong entry, and the store keeps its value.
template <class Stored, class Value>
void choose(Gtk::DropDown& picker, const std::vector<SettingsForm::Option<Stored>>& options,
            const Value& stored) {
    const auto at = SettingsForm::chosen(options, stored);
    const guint position = at ? static_cast<guint>(*at) : GTK_INVALID_LIST_POSITION;
    if (picker.get_selected() != position) picker.set_selected(position);
}

// Sets the font as a label attribute, which covers the whole text whatever its length. Pango
// counts in units of 1/1024, so a size of 13 is passed as 13 * 1024 = 13312, an absolute size that
// the screen's resolution does not scale.
void setFont(Gtk::Label& label, const FontDescription& font) {
    Pango::FontDescription description;
    description.set_family(font.family);
    description.set_weight(static_cast<Pango::Weight>(font.weight));
    // One point of the editors is one pixel; the size is always finite and positive here.
    description.set_absolute_size(font.size * PANGO_SCALE);
    Pango::AttrList attributes;
    auto attribute = Pango::Attribute::create_attr_font_desc(description);
    attributes.insert(attribute);
    label.set_attributes(attributes);
}

}  // namespace

std::filesystem::path SettingsWindow::runningPrefix() {
    std::error_code error;
    // The link names the file of the running program. With the error code the call reports a
    // failure instead of throwing, and the usual local prefix is used.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("/usr/local") : SettingsForm::prefixOf(executable);
}

SettingsWindow::SettingsWindow(Settings& settings, std::filesystem::path prefix,
                               std::unique_ptr<UpdateChecker> updates)
    : settings_(settings),
      installCommand_(SettingsForm::installCommand(prefix)),
      updates_(updates ? std::move(updates) : std::make_unique<UpdateChecker>(MainLoop::invoke)),
      defaultApp_(DefaultApp::current()) {
    set_title(_("Settings"));
    set_default_size(540, 680);
    set_resizable(false);
    add_css_class("tolva-settings");
    auto* header = Gtk::make_managed<Gtk::HeaderBar>();
    set_titlebar(*header);

    // The brand image is the application's icon: installed into the icon theme, and beside the
    // program's resources when it runs from its build folder.
    auto theme = Gtk::IconTheme::get_for_display(get_display());
    const std::string icons = Resources::path("icons").string();
    // An icon that the theme already has wins over the one in the resources, and a folder that
    // does not exist is kept out of the search path.
    if (!theme->has_icon(iconName) && Glib::file_test(icons, Glib::FileTest::IS_DIR)) {
        theme->add_search_path(icons);
    }

    css_ = Gtk::CssProvider::create();
    // The provider applies to the whole display, not just to this window. That is why its rules
    // use class names with their own prefix, and why the display is kept: the destructor must
    // remove the provider from the same one.
    display_ = get_display();
    Gtk::StyleContext::add_provider_for_display(display_, css_,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    content_.set_margin_start(20);
    content_.set_margin_end(20);
    content_.set_margin_top(16);
    content_.set_margin_bottom(20);
    content_.append(buildAbout());
    content_.append(buildDefaultApp());
    content_.append(buildTheme());
    content_.append(buildFont());
    content_.append(buildPrivacy());
    content_.append(buildExport());
    content_.append(buildCommandLine());
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // There is no sideways scrolling, so the rows have to fit the width; long texts wrap and the
    // page scrolls only up and down.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_child(content_);
    set_child(*scroller);

    updates_->onChange([this] { refreshStatus(); });
    for (Settings::Key key :
         {Settings::Key::theme, Settings::Key::appearance, Settings::Key::fontText,
          Settings::Key::fontCode, Settings::Key::fontSize, Settings::Key::paper,
          Settings::Key::lockMinutes}) {
        // Every key leads to the same full refresh(), which also covers changes made outside this
        // window. The subscriptions are kept because dropping them ends the calls.
        watches_.push_back(settings_.observe(key, [this] { refresh(); }));
    }
    signal_show().connect([this] {
        applyAppearance();
        // Another program can change the default application while this window is hidden, so the
        // value read at construction may be out of date.
        defaultApp_ = DefaultApp::current();
        refreshDefaultApp();
    });

    // Gives the new controls their first real state; until here the pickers show the default
    // selection of their models and no swatch is marked.
    refresh();
    refreshStatus();
    refreshDefaultApp();
}

SettingsWindow::~SettingsWindow() {
    // The observers capture `this`, so they end before the rest of the window is taken down.
    watches_.clear();
    // Without this the display would keep the provider, and its rules, after the window is gone.
    Gtk::StyleContext::remove_provider_for_display(display_, css_);
}

Gtk::Widget& SettingsWindow::buildAbout() {
    Section about = section(_("About"));

    auto* brand = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(iconName);
    image->set_pixel_size(28);
    // The icon only decorates the name beside it, so it is hidden from assistive technology. The
    // property takes a typed value, hence the explicit initialization.
    Glib::Value<bool> hidden;
    hidden.init(Glib::Value<bool>::value_type());
    hidden.set(true);
    image->update_state(Gtk::Accessible::State::HIDDEN, hidden);
    brand->append(*image);
    auto* name = Gtk::make_managed<Gtk::Label>("Tolva md");
    name->add_css_class("heading");
    brand->append(*name);
    Gtk::Label& version = textLabel(
        SettingsForm::versionText(UpdateChecker::current(), UpdateChecker::build()), true);
    version.set_selectable(true);
    // Selectable with the mouse; the keyboard focus starts on the first button instead, where
    // it does not select the whole text.
    version.set_focusable(false);
    version.set_hexpand(false);
    addRow(about, *brand, &version);

    statusLabel_.set_xalign(0);
    statusLabel_.set_wrap(true);
    statusLabel_.add_css_class("dim-label");
    statusSpinner_.set_size_request(16, 16);
    downloadButton_.set_label(_("Download"));
    downloadButton_.signal_clicked().connect([this] {
        // The link is worked out at the click, not when the button is built, because a release
        // becomes known only after a check. With no link the click does nothing.
        if (auto link = SettingsForm::status(updates_->state()).download) ExternalLink::open(*link);
    });
    downloadButton_.set_valign(Gtk::Align::CENTER);
    notesButton_.set_valign(Gtk::Align::CENTER);
    notesButton_.set_label(_("Release Notes"));
    notesButton_.add_css_class("link");
    notesButton_.signal_clicked().connect([this] {
        if (auto link = SettingsForm::status(updates_->state()).notes) ExternalLink::open(*link);
    });
    // The status line, and under it the links of an available release (the fixed width leaves
    // no room for them beside it).
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    line->append(statusIcon_);
    line->append(statusSpinner_);
    line->append(statusLabel_);
    statusBox_.append(*line);
    releaseLinks_.append(downloadButton_);
    releaseLinks_.append(notesButton_);
    statusBox_.append(releaseLinks_);
    checkButton_.set_label(_("Check for Updates"));
    // Nothing is returned here: progress and result arrive through the change callback, which runs
    // refreshStatus().
    checkButton_.signal_clicked().connect([this] { updates_->check(); });
    addRow(about, statusBox_, &checkButton_);
    return *about.outer;
}

Gtk::Widget& SettingsWindow::buildDefaultApp() {
    Section defaults = section(_("Default App"));
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    defaultAppLabel_.set_xalign(0);
    defaultAppLabel_.set_wrap(true);
    // Has a line of its own under the application's name; refreshDefaultApp() hides it unless the
    // last claim failed.
    defaultErrorLabel_.set_xalign(0);
    defaultErrorLabel_.set_wrap(true);
    defaultErrorLabel_.add_css_class("caption");
    defaultErrorLabel_.add_css_class("error");
    column->append(defaultAppLabel_);
    column->append(defaultErrorLabel_);
    makeDefaultButton_.set_label(_("Make Default"));
    makeDefaultButton_.signal_clicked().connect([this] { makeDefault(); });
    addRow(defaults, *column, &makeDefaultButton_);
    return *defaults.outer;
}

Gtk::Widget& SettingsWindow::buildTheme() {
    Section themes = section(_("Theme"));
    auto* groups = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    struct Group {
        const char* title;
        const std::vector<AppTheme>& themes;
    };
    for (const Group& group :
         {Group{"Light", AppTheme::light()}, Group{"Dark", AppTheme::dark()}}) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
        column->set_margin_top(4);
        column->set_margin_bottom(4);
        Gtk::Label& title = textLabel(group.title, true);
        title.add_css_class("caption");
        column->append(title);
        auto* grid = Gtk::make_managed<Gtk::Grid>();
        grid->set_row_spacing(12);
        grid->set_column_spacing(10);
        int at = 0;
        for (AppTheme theme : group.themes) {
            auto* swatch = Gtk::make_managed<ThemeSwatch>(theme);
            // The theme is captured by value, as the loop variable is gone by the time of a click.
            swatch->signal_clicked().connect([this, theme] { chooseTheme(theme); });
            // Four swatches to a row, filled from the left: the sixth has `at` 5 and goes to
            // column 1, row 1.
            grid->attach(*swatch, at % 4, at / 4);
            // The grid owns the swatches; these plain pointers let refresh() mark the chosen one
            // and hold only as long as the grid keeps its children.
            swatches_.push_back(swatch);
            ++at;
        }
        column->append(*grid);
        groups->append(*column);
    }
    addRow(themes, *groups);
    return *themes.outer;
}

Gtk::Widget& SettingsWindow::buildFont() {
    Section font = section(_("Font"));
    fillPicker(textPicker_, SettingsForm::textFonts(), refreshing_,
               [this](const std::string& value) { settings_.setFontText(value); });
    addRow(font, textLabel(_("Text")), &textPicker_);
    fillPicker(codePicker_, SettingsForm::codeFonts(), refreshing_,
               [this](const std::string& value) { settings_.setFontCode(value); });
    addRow(font, textLabel(_("Code")), &codePicker_);

    // Range and starting value come from the setting's own declaration, so the slider cannot offer
    // a size outside it.
    const auto& declared = Settings::Declared::fontSize;
    auto* size = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    sizeSlider_.set_adjustment(
        Gtk::Adjustment::create(declared.fallback, declared.low, declared.high, 1, 1, 0));
    sizeSlider_.set_digits(0);
    sizeSlider_.set_round_digits(0);
    sizeSlider_.set_draw_value(false);
    sizeSlider_.set_size_request(200, -1);
    // Connected after the adjustment is set; otherwise the fallback size would be written over the
    // stored one while the window is built.
    sizeSlider_.signal_value_changed().connect([this] {
        if (refreshing_) return;
        const double value = std::round(sizeSlider_.get_value());
        // A drag can report many values for one whole size. With 14 stored, 14.4 rounds to 14 and
        // is not written, while 14.6 rounds to 15 and is.
        if (value != settings_.fontSize()) settings_.setFontSize(value);
    });
    sizeLabel_.set_size_request(40, -1);
    sizeLabel_.set_xalign(1);
    sizeLabel_.add_css_class("dim-label");
    sizeLabel_.add_css_class("numeric");
    size->append(sizeSlider_);
    size->append(sizeLabel_);
    addRow(font, textLabel(_("Size")), size);

    // These class names match the rules that refresh() loads: the sample's colours come from the
    // style sheet, its fonts from setFont().
    sample_.add_css_class("tolva-sample");
    sampleText_.set_text(_("The quick brown fox jumps over the lazy dog."));
    sampleText_.set_xalign(0);
    sampleText_.set_wrap(true);
    sampleText_.add_css_class("tolva-sample-text");
    sampleCode_.set_text("let coffee = \"latte\" // code");
    sampleCode_.set_xalign(0);
    sampleCode_.add_css_class("tolva-sample-code");
    sample_.append(sampleText_);
    sample_.append(sampleCode_);
    sample_.set_hexpand(true);
    addRow(font, sample_);
    return *font.outer;
}

Gtk::Widget& SettingsWindow::buildPrivacy() {
    Section privacy = section(_("Privacy"));
    fillPicker(lockPicker_, SettingsForm::lockPeriods(), refreshing_,
               [this](int minutes) { settings_.setLockMinutes(minutes); });
    addRow(privacy, textLabel(_("Lock after inactivity")), &lockPicker_);
    lockButton_.set_label(_("Lock Now"));
    lockButton_.signal_clicked().connect([] { AppLock::shared().lock(); });
    addRow(privacy,
           textLabel(_("Hides open documents until you unlock with your account password. Also "
                       "locks when the computer sleeps. Files on disk are not encrypted."),
                     true),
           &lockButton_);
    return *privacy.outer;
}

Gtk::Widget& SettingsWindow::buildExport() {
    Section out = section(_("Export"));
    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    segments->add_css_class("linked");
    for (const auto& option : SettingsForm::papers()) {
        // The window owns these buttons, in the order of the paper options; refresh() and
        // paperButton() rely on that order to find them by index.
        auto button = std::make_unique<Gtk::ToggleButton>(option.label);
        // Joining the first button's group makes the choice exclusive; the first button itself has
        // no group to join.
        if (!paperButtons_.empty()) button->set_group(*paperButtons_.front());
        // The button lives on the heap, so this reference stays valid when its owning pointer
        // moves into the list.
        Gtk::ToggleButton& self = *button;
        const std::string stored = option.stored;
        button->signal_toggled().connect([this, &self, stored] {
            // A click toggles two buttons, the old one off and the new one on. Only the one that
            // is now active writes its paper.
            if (!refreshing_ && self.get_active()) settings_.setPaper(stored);
        });
        segments->append(*button);
        paperButtons_.push_back(std::move(button));
    }
    addRow(out, textLabel(_("PDF page size")), segments);
    return *out.outer;
}

Gtk::Widget& SettingsWindow::buildCommandLine() {
    Section commandLine = section(_("Command Line"));
    Gtk::Label& intro = textLabel("", true);
    intro.set_markup(SettingsForm::inlineCodeMarkup(
        _("Open files from Terminal with `tolva notes.md` (creates the file if it doesn't "
          "exist). Run this once in Terminal:")));
    addRow(commandLine, intro);

    commandLabel_.set_text(installCommand_);
    commandLabel_.set_selectable(true);
    commandLabel_.set_focusable(false);
    commandLabel_.set_wrap(true);
    // A path in the command may be longer than the row and have no spaces, so lines may break at
    // any character. The breaks are only visual and are not part of the copied text.
    commandLabel_.set_wrap_mode(Pango::WrapMode::CHAR);
    commandLabel_.set_xalign(0);
    commandLabel_.set_valign(Gtk::Align::START);
    commandLabel_.add_css_class("tolva-command");
    copyButton_.set_label(_("Copy"));
    copyButton_.signal_clicked().connect([this] { copyCommand(); });
    addRow(commandLine, commandLabel_, &copyButton_);
    // Comes after addRow(), which centres its content, to keep the button level with the first
    // line of a wrapped command.
    copyButton_.set_valign(Gtk::Align::START);
    return *commandLine.outer;
}

std::vector<ThemeSwatch*> SettingsWindow::swatches() { return swatches_; }

// Positions count the light themes first and the dark ones after them: with 8 light themes,
// position 7 is light and 8 is the first dark one. The toolkit's dark preference is set here
// directly, so the window's own look changes with the click and not only when it is next shown.
void SettingsWindow::chooseTheme(AppTheme theme) {
    settings_.setTheme(theme.rawValue());
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() =
        theme.position() >= AppTheme::light().size();
    refresh();
}

void SettingsWindow::makeDefault() {
    try {
        DefaultApp::makeDefault();
        // A success clears the message of an earlier failed attempt.
        defaultError_.reset();
    } catch (const DefaultApp::Error& error) {
        defaultError_ = error.what();
    }
    // Read again after success and failure alike, so that the row shows what the system reports
    // and not what was asked for.
    defaultApp_ = DefaultApp::current();
    refreshDefaultApp();
}

void SettingsWindow::copyCommand() {
    get_clipboard()->set_text(installCommand_);
    copied_ = true;
    // Nothing sets the label back, so it stays for the life of this window.
    copyButton_.set_label(_("Copied"));
}

// Works from the stored settings and not from a clicked theme, so it also picks up changes made
// since the window was last shown.
void SettingsWindow::applyAppearance() {
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() =
        LaunchTasks::startsDark(settings_);
}

void SettingsWindow::refresh() {
    // The setters below emit their change signals before they return, so the handlers see the
    // flag. It must be cleared on the way out: an early return in between would leave the controls
    // ignoring the user.
    refreshing_ = true;
    const AppTheme chosen = AppTheme::resolve(settings_);
    for (ThemeSwatch* swatch : swatches_) swatch->setSelected(swatch->theme() == chosen);

    choose(textPicker_, SettingsForm::textFonts(), settings_.fontText());
    choose(codePicker_, SettingsForm::codeFonts(), settings_.fontCode());
    const double stored = settings_.fontSize();
    // The control is moved only if it differs, which saves needless signals when an unrelated
    // setting changed.
    if (sizeSlider_.get_value() != stored) sizeSlider_.set_value(stored);
    sizeLabel_.set_text(SettingsForm::sizeLabel(stored));
    const FontSettings fonts = SettingsForm::fonts(settings_);
    // The flag picks the text font (false) or the code font (true), and each sample derives its
    // own size from the stored one.
    setFont(sampleText_, fonts.font(false, SettingsForm::sampleTextSize(stored), 400));
    setFont(sampleCode_, fonts.font(true, SettingsForm::sampleCodeSize(stored), 400));
    const Palette& palette = chosen.palette();
    // Loading replaces the provider's whole sheet, so the fixed rule for the command label has to
    // be repeated along with the colours. The palette values are pasted in as they are and must be
    // valid CSS colours.
    css_->load_from_data(
        ".tolva-sample{background-color:" + palette.bg +
        ";border-radius:10px;border:1px solid alpha(currentColor,0.25);padding:14px;}"
        ".tolva-sample-text{color:" +
        palette.fg + ";}.tolva-sample-code{color:" + palette.muted +
        ";}.tolva-command{font-family:monospace;font-size:11pt;}");

    choose(lockPicker_, SettingsForm::lockPeriods(), settings_.lockMinutes());
    const auto paper = SettingsForm::chosen(SettingsForm::papers(), settings_.paper());
    for (std::size_t i = 0; i < paperButtons_.size(); ++i) {
        // If the stored paper matches no option, every button is switched off. With the second
        // option stored, button 0 goes off and button 1 on.
        const bool active = paper && *paper == i;
        if (paperButtons_[i]->get_active() != active) paperButtons_[i]->set_active(active);
    }
    refreshing_ = false;
}

// Everything in the row is derived from the checker's current state, so this can run at any time
// and in any order with the other refresh methods.
void SettingsWindow::refreshStatus() {
    const SettingsForm::Status status = SettingsForm::status(updates_->state());
    statusLabel_.set_text(status.text);
    statusIcon_.set_from_icon_name(status.icon);
    statusIcon_.set_visible(!status.icon.empty());
    statusSpinner_.set_visible(status.spinner);
    // Stopped as well as hidden, so that no animation runs when there is nothing to wait for.
    statusSpinner_.set_spinning(status.spinner);
    downloadButton_.set_visible(status.download.has_value());
    notesButton_.set_visible(status.notes.has_value());
    // The box itself is hidden when it has no link to show; left visible and empty, it would still
    // take up the spacing under the status line.
    releaseLinks_.set_visible(status.download || status.notes);
    checkButton_.set_sensitive(SettingsForm::canCheck(updates_->state()));
}

void SettingsWindow::refreshDefaultApp() {
    defaultAppLabel_.set_text(SettingsForm::defaultAppText(defaultApp_));
    defaultErrorLabel_.set_text(defaultError_.value_or(""));
    defaultErrorLabel_.set_visible(defaultError_.has_value());
    // There is nothing to claim when this program already is the default, so the button is then
    // disabled.
    makeDefaultButton_.set_sensitive(!SettingsForm::isDefaultApp(defaultApp_));
}

}  // namespace tolva
