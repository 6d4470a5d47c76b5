/*
 * Turns Markdown into a PDF by rendering it to HTML in a background task, loading that into a web
 * view and printing the view through GTK's file printer. Each call to exportPdf creates one
 * Export, whose steps start one another through callbacks: start, load, onLoadChanged, the printer
 * search, print and onPrintFinished. A step that fails goes to finish, which also takes the
 * success; it calls done once, with a message for a failure and no value for success. Since the
 * steps outlast exportPdf, the job owns itself until finish.
 */
#include "App/Shell/Gtk/PdfExporter.hpp"

#include <glibmm/ustring.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit/webkit.h>

#include <fstream>
#include <memory>

#include "App/Shell/FileStamp.hpp"
#include "App/Shell/Gtk/BackgroundTask.hpp"
#include "App/Shell/PdfOutput.hpp"
#include "App/Shell/PrintPage.hpp"
#include "Platform/GLibHandles.hpp"
#include "Platform/Gtk/PageWebView.hpp"
#include "Platform/Localization.hpp"
#include "Shared/HTMLPage.hpp"

namespace tolva {

namespace {

// The first bytes of a file, as many as a PDF header has.
std::string headOf(const std::filesystem::path& file) {
    // A short file gives just the bytes it has, so three bytes give a string of three; a file that
    // cannot be opened gives an empty one.
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    return std::string(head, static_cast<std::size_t>(in.gcount()));
}

// Names only the file and its immediate folder: /srv/docs/a.pdf is reported as "a.pdf" in "docs".
std::string cannotSave(const std::filesystem::path& target) {
    return Glib::ustring::compose(
        _("The file \u201C%1\u201D couldn\u2019t be saved in the folder \u201C%2\u201D."),
        target.filename().string(), target.parent_path().filename().string());
}

// The printer that writes files, found by its backend: its name is translated.
struct FilePrinterSearch {
    std::optional<std::string> name;
    std::function<void(std::optional<std::string>)> found;
};

// The enumeration may go on after this returns, so the search lives on the heap. GTK's destroy
// callback both reports and frees it, which makes `found` run once whether a printer turned up or
// not; without one, name is still empty.
void findFilePrinter(std::function<void(std::optional<std::string>)> found) {
    auto search = std::make_unique<FilePrinterSearch>();
    search->found = std::move(found);
    gtk_enumerate_printers(
        [](GtkPrinter* printer, gpointer data) -> gboolean {
            auto* search = static_cast<FilePrinterSearch*>(data);
            GtkPrintBackend* backend = gtk_printer_get_backend(printer);
            // The comparison uses the GObject type name, which does not vary with the language.
            if (backend && std::string_view(G_OBJECT_TYPE_NAME(backend)) == "GtkPrintBackendFile") {
                search->name = gtk_printer_get_name(printer);
                return TRUE;  // stop here
            }
            return FALSE;
        },
        search.release(),
        [](gpointer data) {
            const std::unique_ptr<FilePrinterSearch> search(static_cast<FilePrinterSearch*>(data));
            search->found(search->name);
        },
        FALSE);
}

// One export from render to file. It keeps itself alive until it has reported.
class Export : public std::enable_shared_from_this<Export> {
  public:
    Export(PaperSize paper, std::filesystem::path target,
           std::function<void(std::optional<std::string>)> done)
        : geometry_(PrintPage::geometry(paper)),
          target_(std::move(target)),
          done_(std::move(done)),
          page_(PageWebView::Options{.printBackgrounds = true}) {}

    // The handlers carry a bare `this`, and the view or operation may be referenced elsewhere for
    // longer, so they are cut off here. There is no operation if the job ended before print
    // created one.
    ~Export() {
        g_signal_handlers_disconnect_by_data(page_.view(), this);
        if (operation_) g_signal_handlers_disconnect_by_data(operation_.get(), this);
    }

    void start(std::string markdown, std::filesystem::path baseDir, std::string css) {
        // From exportPdf's return until finish this is what keeps the job alive.
        self_ = shared_from_this();
        // The render function writes here and the completion reads it, so the background work
        // never touches the Export itself.
        auto page = std::make_shared<std::string>();
        BackgroundTask::run(
            [page, markdown = std::move(markdown), baseDir = std::move(baseDir),
             css = std::move(css)](std::stop_token stop) {
                *page = HTMLPage::render(markdown, baseDir, css, stop);
            },
            [this, page] { load(std::move(*page)); }, std::weak_ptr<Export>(self_));
    }

  private:
    void load(std::string page) {
        // The page is laid out at the size of the printable area; the casts cut fractions off, so
        // 523.3 would be requested as 523.
        const double width = geometry_.printableWidth();
        const double height = geometry_.printableHeight();
        gtk_widget_set_size_request(page_.widget(), static_cast<int>(width),
                                    static_cast<int>(height));
        // Connected before page_.load, so that no early signal is missed.
        g_signal_connect(page_.view(), "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(page_.view(), "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(page_.view(), "web-process-terminated", G_CALLBACK(onTerminated), this);
        page_.load(PrintPage::openDetails(std::move(page)));
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        auto* job = static_cast<Export*>(self);
        // WebKit reports a finished load after a failed one too, hence loadFailed_. printing_
        // keeps a second finished load from starting another print.
        if (event != WEBKIT_LOAD_FINISHED || job->loadFailed_ || job->printing_) return;
        job->printing_ = true;
        // The search holds the job weakly: if the job has ended and gone by the time the printers
        // are listed, the answer is discarded.
        findFilePrinter([weak = job->weak_from_this()](std::optional<std::string> name) {
            if (const std::shared_ptr<Export> job = weak.lock()) job->print(name);
        });
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError* error,
                                 gpointer self) {
        auto* job = static_cast<Export*>(self);
        job->loadFailed_ = true;
        job->finish(error && error->message ? std::string(error->message)
                                            : cannotSave(job->target_));
        // TRUE keeps WebKit from loading its own error page into the view.
        return TRUE;
    }

    // Can arrive at any stage, also after another outcome; finish ignores it then.
    static void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
        static_cast<Export*>(self)->finish(
            _("The page stopped rendering before the PDF was written."));
    }

    void print(const std::optional<std::string>& printer) {
        // The web process can end during the printer search. The job may still exist until the
        // main loop releases it, so a valid pointer alone does not mean there is work left.
        if (finished_) return;
        if (!printer) {
            finish(_("No printer that writes files is available."));
            return;
        }
        // g_filename_to_uri accepts absolute paths only.
        const std::filesystem::path absolute = std::filesystem::absolute(target_);
        GError* error = nullptr;
        const glib::Chars uri(g_filename_to_uri(absolute.c_str(), nullptr, &error));
        const glib::Error failure(error);
        if (!uri) {
            finish(cannotSave(target_));
            return;
        }
        // Must be taken before printing starts: onPrintFinished compares it with the file's later
        // state to tell new output from a file that was already there.
        before_ = FileStamp::of(absolute);

        const glib::Object<GtkPrintSettings> settings(gtk_print_settings_new());
        gtk_print_settings_set_printer(settings.get(), printer->c_str());
        // With the printer, format and destination set here, the operation prints without a
        // dialog.
        gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());

        const glib::Object<GtkPageSetup> setup(gtk_page_setup_new());
        // Letter is recognised by its width, 8.5 inches × 72 = 612 points; other widths are
        // labelled A4. The dimensions come from geometry_ in both cases, and the setup copies the
        // paper size, so it is freed right after.
        GtkPaperSize* paper =
            gtk_paper_size_new_custom(geometry_.width == 612 ? "tolva-letter" : "tolva-a4",
                                      geometry_.width == 612 ? "Letter" : "A4", geometry_.width,
                                      geometry_.height, GTK_UNIT_POINTS);
        gtk_page_setup_set_paper_size(setup.get(), paper);
        gtk_paper_size_free(paper);
        gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
        gtk_page_setup_set_top_margin(setup.get(), geometry_.margin, GTK_UNIT_POINTS);
        gtk_page_setup_set_bottom_margin(setup.get(), geometry_.margin, GTK_UNIT_POINTS);
        gtk_page_setup_set_left_margin(setup.get(), geometry_.margin, GTK_UNIT_POINTS);
        gtk_page_setup_set_right_margin(setup.get(), geometry_.margin, GTK_UNIT_POINTS);

        // Kept in a member because printing continues after this function returns. Both handlers
        // are connected before the print call starts it.
        operation_.reset(webkit_print_operation_new(page_.view()));
        webkit_print_operation_set_print_settings(operation_.get(), settings.get());
        webkit_print_operation_set_page_setup(operation_.get(), setup.get());
        g_signal_connect(operation_.get(), "failed", G_CALLBACK(onPrintFailed), this);
        g_signal_connect(operation_.get(), "finished", G_CALLBACK(onPrintFinished), this);
        webkit_print_operation_print(operation_.get());
    }

    // Only records the error: WebKit emits "finished" after "failed", and the report is made
    // there. An empty string stands for a failure without a message, as opposed to no value for no
    // failure.
    static void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer self) {
        auto* job = static_cast<Export*>(self);
        job->printError_ = error && error->message ? std::string(error->message) : "";
    }

    static void onPrintFinished(WebKitPrintOperation*, gpointer self) {
        auto* job = static_cast<Export*>(self);
        if (job->printError_) {
            // WebKit's text follows the general sentence, so "Disk full" would come after the one
            // naming the file and folder.
            job->finish(job->printError_->empty()
                            ? cannotSave(job->target_)
                            : cannotSave(job->target_) + " " + *job->printError_);
            return;
        }
        // The absence of an error is not taken as proof; the file's stamp and first bytes must
        // also show new output.
        const bool wrote =
            PdfOutput::isNew(job->before_, FileStamp::of(job->target_), headOf(job->target_));
        job->finish(wrote ? std::nullopt : std::optional<std::string>(cannotSave(job->target_)));
    }

    // Reports once, then lets go of itself from the main loop, after the signal that ended it.
    void finish(std::optional<std::string> error) {
        // The first outcome wins: a web process that ends after a failed load adds no second
        // report.
        if (finished_) return;
        finished_ = true;
        if (done_) done_(std::move(error));
        using Release = std::shared_ptr<Export>;
        // Releasing at once could destroy the web view inside its own signal. The idle function
        // does nothing but end its source; the destroy callback then deletes the moved-out
        // reference, usually the last one.
        g_idle_add_full(
            G_PRIORITY_DEFAULT, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
            std::make_unique<Release>(std::move(self_)).release(),
            [](gpointer data) { std::unique_ptr<Release>(static_cast<Release*>(data)).reset(); });
    }

    PrintPage::Geometry geometry_;
    std::filesystem::path target_;
    std::function<void(std::optional<std::string>)> done_;
    PageWebView page_;
    glib::Object<WebKitPrintOperation> operation_;
    std::optional<FileStamp> before_;
    // No value until "failed" has been emitted; onPrintFinished reads it to choose the outcome.
    std::optional<std::string> printError_;
    bool loadFailed_ = false;
    bool printing_ = false;
    bool finished_ = false;
    // A deliberate cycle, set in start and emptied by the move in finish; a job that never reached
    // finish would never be freed.
    std::shared_ptr<Export> self_;
};

}  // namespace

void PdfExporter::exportPdf(std::string markdown, std::filesystem::path baseDir, PaperSize paper,
                            FontSettings fonts, std::filesystem::path target,
                            std::function<void(std::optional<std::string> error)> done) {
    // The local pointer goes at the end of this function, so start has to set self_ before it
    // returns.
    auto job = std::make_shared<Export>(paper, std::move(target), std::move(done));
    job->start(std::move(markdown), std::move(baseDir), PrintPage::css(fonts));
}

}  // namespace tolva
