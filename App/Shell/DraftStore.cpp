/*
 * Turns drafts into self-describing byte strings and back, and keeps each as one file named by its
 * id. write checks the id, encodes the draft and replaces the file; all walks the folder, decodes
 * what it finds and sorts by modification time. encode and decode must agree on the field order,
 * file before mode, because fields are consumed from the front of the remaining bytes. The only
 * state is the folder path.
 */
#include "App/Shell/DraftStore.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "App/Shell/SessionStore.hpp"
#include "Platform/AtomicFile.hpp"

namespace tolva {

namespace {

// A draft file: a first line naming the format, then the file and mode fields, each as
// "name <length>:<bytes>" (so that any bytes fit), an empty line, and the text to the end.
constexpr std::string_view magic = "tolva-md draft 1\n";
// Shared by write, remove and all; a change here would hide the drafts already on disk.
constexpr std::string_view suffix = ".draft";

// The length counts bytes, not characters: name "mode" with value "split" gives "mode 5:split" and
// a newline.
void putField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ' ';
    out += std::to_string(value.size());
    out += ':';
    out += value;
    out += '\n';
}

// Reads "name <length>:<bytes>\n" at the front of `in`, or "name -\n" (none) when `absent`
// is allowed.
bool takeField(std::string_view& in, std::string_view name, std::optional<std::string>& value) {
    // The size test comes before the index, so input that ends right after the name is rejected
    // without reading past it.
    if (in.substr(0, name.size()) != name || in.size() <= name.size() || in[name.size()] != ' ') {
        return false;
    }
    in.remove_prefix(name.size() + 1);
    // Accepted for either field; decode itself turns down a draft whose mode is absent.
    if (in.substr(0, 2) == "-\n") {
        in.remove_prefix(2);
        value.reset();
        return true;
    }
    std::size_t length = 0;
    auto [end, error] = std::from_chars(in.data(), in.data() + in.size(), length);
    // The end must be compared before it is dereferenced: a view has no terminator to stop at.
    if (error != std::errc() || end == in.data() + in.size() || *end != ':') return false;
    in.remove_prefix(static_cast<std::size_t>(end - in.data()) + 1);
    if (in.size() < length + 1 || in[length] != '\n') return false;
    value = std::string(in.substr(0, length));
    in.remove_prefix(length + 1);
    return true;
}

// An id becomes a file name, so letting in only ASCII letters and digits rules out separators and
// dots, and with them paths that leave the folder.
bool validId(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

std::filesystem::path DraftStore::defaultFolder() { return SessionStore::stateFolder() / "drafts"; }

std::string DraftStore::newId() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 15);
    std::string id;
    // Each digit carries 4 random bits, 96 in all; uniqueness rests on chance, as the folder is
    // not consulted.
    for (int i = 0; i < 24; ++i) id += digits[pick(device)];
    return id;
}

std::string DraftStore::encode(const Draft& draft) {
    std::string out(magic);
    if (draft.file) {
        putField(out, "file", draft.file->string());
    } else {
        out += "file -\n";
    }
    putField(out, "mode", draft.mode);
    out += '\n';
    out += draft.text;
    return out;
}

std::optional<DraftStore::Draft> DraftStore::decode(std::string_view id, std::string_view bytes) {
    if (bytes.substr(0, magic.size()) != magic) return std::nullopt;
    bytes.remove_prefix(magic.size());
    std::optional<std::string> file;
    std::optional<std::string> mode;
    // Short-circuiting keeps the order: mode is read only once file has been taken off the front.
    if (!takeField(bytes, "file", file) || !takeField(bytes, "mode", mode) || !mode) {
        return std::nullopt;
    }
    if (bytes.empty() || bytes.front() != '\n') return std::nullopt;
    bytes.remove_prefix(1);
    Draft draft;
    draft.id = std::string(id);
    if (file) draft.file = std::filesystem::path(*file);
    draft.mode = std::move(*mode);
    // The text has no length of its own; whatever follows the empty line belongs to it, further
    // newlines included.
    draft.text = std::string(bytes);
    return draft;
}

void DraftStore::write(const Draft& draft) const {
    if (!validId(draft.id))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    std::filesystem::create_directories(folder_);
    AtomicFile::write(folder_ / (draft.id + std::string(suffix)), encode(draft));
}

void DraftStore::remove(std::string_view id) const {
    if (!validId(id)) return;
    std::error_code ignored;
    std::filesystem::remove(folder_ / (std::string(id) + std::string(suffix)), ignored);
}

std::vector<DraftStore::Draft> DraftStore::all() const {
    struct Found {
        std::filesystem::file_time_type time;
        Draft draft;
    };
    std::vector<Found> found;
    std::error_code error;
    // A folder that does not exist yet sets the error and gives an empty range, so the result is
    // an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != suffix || !entry.is_regular_file(error)) continue;
        const std::string id = path.stem().string();
        if (!validId(id)) continue;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // A file that could not be opened has failed without reaching its end, and is skipped.
        if (!in.eof() && in.fail()) continue;
        if (std::optional<Draft> draft = decode(id, bytes)) {
            found.push_back({entry.last_write_time(error), std::move(*draft)});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Equal times fall back to the id, so the order does not depend on how the directory is
        // listed.
        return a.time < b.time || (a.time == b.time && a.draft.id < b.draft.id);
    });
    std::vector<Draft> drafts;
    for (Found& entry : found) drafts.push_back(std::move(entry.draft));
    return drafts;
}

}  // namespace tolva
