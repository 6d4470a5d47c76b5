/*
 * Puts a web view inside a widget and gives the schedule what it needs from outside: timers,
 * background renders, script evaluation and page loads. An input change goes from update() to the
 * schedule, which works through the private host methods; render() delivers a page, load() shows
 * it, and the view's finished signal goes back to the schedule. The last page loaded is kept as
 * text so that it can be loaded again after its web process ends.
 */
#include "App/Shell/Gtk/PreviewPane.hpp"

#include <glibmm/main.h>
#include <gtkmm/binlayout.h>

#include "App/Shell/Gtk/BackgroundTask.hpp"
#include "Platform/Color.hpp"
#include "Shared/HTMLPage.hpp"

namespace tolva {

PreviewPane::PreviewPane() {
    set_layout_manager(Gtk::BinLayout::create());
    set_hexpand(true);
    set_vexpand(true);
    gtk_widget_set_hexpand(page_.widget(), TRUE);
    gtk_widget_set_vexpand(page_.widget(), TRUE);
    // The child is attached through the C call, so the destructor has to unparent it; the bin
    // layout gives it the whole area of the pane.
    gtk_widget_set_parent(page_.widget(), gobj());
    g_signal_connect(page_.view(), "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(page_.view(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                     this);
}

// The signal handlers hold a bare `this`, so they are cut first. The scroll attachment goes while
// the view is still in place, and the child must be unparented before the widget is finalized.
PreviewPane::~PreviewPane() {
    g_signal_handlers_disconnect_by_data(page_.view(), this);
    g_cancellable_cancel(cancellable_.get());
    scroll_.reset();
    gtk_widget_unparent(page_.widget());
}

void PreviewPane::update(std::string text, std::filesystem::path baseDir, std::string css,
                         std::string backgroundHex) {
    if (backgroundHex != background_) {
        background_ = std::move(backgroundHex);
        const Color color = Color::fromHex(background_);
        const GdkRGBA rgba{static_cast<float>(color.red), static_cast<float>(color.green),
                           static_cast<float>(color.blue), 1.0f};
        webkit_web_view_set_background_color(page_.view(), &rgba);
    }
    schedule_.update(text, baseDir, css);
}

void PreviewPane::setScrollSync(ScrollSync* sync) {
    // The old attachment is dropped before the new one is built; assigning alone would leave both
    // on the same view for a moment.
    scroll_.reset();
    if (sync) scroll_ = std::make_unique<PreviewScrollAttachment>(*sync, page_.view());
    schedule_.setScrollSync(sync);
}

std::shared_ptr<void> PreviewPane::after(std::chrono::milliseconds delay,
                                         std::function<void()> fire) {
    // The returned handle owns the timeout: dropping it before the delay is over cancels the call.
    struct Timer {
        sigc::connection connection;
        ~Timer() { connection.disconnect(); }
    };
    auto timer = std::make_shared<Timer>();
    timer->connection = Glib::signal_timeout().connect(
        [fire = std::move(fire)] {
            fire();
            return false;
        },
        static_cast<unsigned>(delay.count()));
    return timer;
}

// The render runs off the main loop, never on it; its page comes back through the main loop,
// where the schedule decides whether it is still wanted. It stops when the schedule no longer
// wants it or the application shuts down.
void PreviewPane::render(PreviewSchedule::Request request, std::stop_token stop,
                         std::function<void(std::string page)> done) {
    auto page = std::make_shared<std::string>();
    BackgroundTask::run(
        [page, request = std::move(request), stop = std::move(stop)](std::stop_token shutdown) {
            // The renderer takes one token, so two are joined here. If either is already stopped,
            // its callback runs during construction and the render starts out stopped.
            std::stop_source either;
            const std::stop_callback unwanted(stop, [&either] { either.request_stop(); });
            const std::stop_callback closing(shutdown, [&either] { either.request_stop(); });
            *page = HTMLPage::render(request.markdown, request.baseDir, request.css,
                                     either.get_token());
        },
        [page, done = std::move(done)] { done(std::move(*page)); }, alive_);
}

void PreviewPane::evaluateNumber(const std::string& script,
                                 std::function<void(std::optional<double>)> done) {
    using Done = std::function<void(std::optional<double>)>;
    webkit_web_view_evaluate_javascript(
        page_.view(), script.c_str(), -1, nullptr, nullptr, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the heap copy released below, so it is freed on each path. A failed or
            // cancelled script gives a null value and is answered with none.
            const std::unique_ptr<Done> answer(static_cast<Done*>(data));
            GError* error = nullptr;
            const glib::Object<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
                WEBKIT_WEB_VIEW(source), result, &error));
            const glib::Error failure(error);
            std::optional<double> number;
            if (value && jsc_value_is_number(value.get()))
                number = jsc_value_to_double(value.get());
            (*answer)(number);
        },
        std::make_unique<Done>(std::move(done)).release());
}

void PreviewPane::run(const std::string& script) {
    webkit_web_view_evaluate_javascript(page_.view(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void PreviewPane::load(const std::string& page) {
    shownPage_ = page;
    // Each newly loaded page gets its own single reload.
    reloadedAfterEnd_ = false;
    page_.load(shownPage_);
}

void PreviewPane::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<PreviewPane*>(self)->schedule_.loadFinished();
}

// A web process that crashed or ran out of memory leaves the view blank: show the page once
// more, in a new process. Only once per page, so a page that ends every process it meets does
// not loop.
void PreviewPane::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
    auto* pane = static_cast<PreviewPane*>(self);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    if (pane->shownPage_.empty() || pane->reloadedAfterEnd_) return;
    pane->reloadedAfterEnd_ = true;
    // Goes past load(), which would clear the flag just set and allow endless reloads.
    pane->page_.load(pane->shownPage_);
}

}  // namespace tolva
