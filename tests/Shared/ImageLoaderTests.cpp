/*
 * Exercises ImageLoader from source texts to the ImageMap it returns, which maps a source that
 * loaded to its data URI. Inline and local sources go through the public ImageLoader::load; most
 * remote ones go through ImageLoaderTestHook, whose ImageFetchPolicy ties made-up host names to a
 * LoopbackHTTPServer. The byte strings and URI constants near the top are pairs: a file or route
 * holding pngBytes has to come back as pngURI. The local fixture builds a fresh directory for each
 * test. The remote one starts a fresh server, which has to exist before port(), url() or a policy
 * is used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Shared/ImageFetchPolicy.hpp"
#include "Shared/ImageLoader.hpp"
#include "tests/Shared/LoopbackHTTPServer.hpp"

namespace tolva {

// The one way to hand the loader another connection policy: tests reach the loopback server
// through a public-looking name pinned to 127.0.0.1.
struct ImageLoaderTestHook {
    static ImageMap load(const std::vector<std::string>& sources, const ImageFetchPolicy& policy,
                         std::stop_token stop = {}) {
        // The base directory is a path that should not exist, so a remote source mistaken for a
        // relative file name finds nothing on disk and cannot make a test pass.
        return ImageLoader::load(sources, "/nonexistent", std::move(stop), policy);
    }
};

namespace {

namespace fs = std::filesystem;
using testing::LoopbackHTTPServer;
using Response = LoopbackHTTPServer::Response;
using namespace std::chrono_literals;

// The explicit lengths matter because several of these strings hold NUL bytes. Built from the bare
// literal, this one would stop at its first NUL and keep 8 of its 16 bytes. A literal and its
// length have to be changed together.
const std::string pngBytes("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16);
const std::string jpegBytes("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
const std::string gifBytes("GIF89a\x01\x00\x01\x00", 10);
const std::string webpBytes("RIFF\x1a\x00\x00\x00WEBPVP8 ", 16);
const std::string bmpBytes("BM\x1e\x00\x00\x00", 6);
const std::string svgBytes = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

// Each URI is the Base64 form of the byte string of the same format above. The 16 PNG bytes, for
// instance, become 24 Base64 characters, the last two of them fill. The local and remote tests
// compare against these constants too, so both halves of a pair change together.
const char* const pngURI = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==";
const char* const jpegURI = "data:image/jpeg;base64,/9j/4AAQSkZJRg==";
const char* const gifURI = "data:image/gif;base64,R0lGODlhAQABAA==";
const char* const webpURI = "data:image/webp;base64,UklGRhoAAABXRUJQVlA4IA==";
const char* const bmpURI = "data:image/bmp;base64,Qk0eAAAA";
const char* const svgURI =
    "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=";

// A source that is absent and one mapped to an empty string both give "", which is why tests that
// must tell them apart also check the size of the map.
std::string lookup(const ImageMap& images, const std::string& source) {
    auto found = images.find(source);
    return found == images.end() ? "" : found->second;
}

// Waits up to two seconds for something the server notices after the client has gone.
template <typename Check>
bool eventually(Check check) {
    // 200 rounds of 10 ms make up the two seconds. The check runs once more after the loop, so a
    // change during the last sleep still counts. A check that succeeds is evaluated twice and has
    // to stay true.
    for (int i = 0; i < 200 && !check(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return check();
}

std::string mimeOf(const std::string& uri) {
    if (!uri.starts_with("data:")) return "";
    // In "data:image/png;base64,..." the semicolon stands at index 14, so 14 - 5 = 9 characters
    // are taken from index 5: "image/png". The early return above gives "" for an image that did
    // not load, matching the "" in the tables.
    return uri.substr(5, uri.find(';') - 5);
}

// ---- Host names ------------------------------------------------------------------------------

TEST(ImageLoaderHosts, JudgesHostTextAlone) {
    struct Case {
        const char* host;
        bool isPublic;
    };
    const Case cases[] = {
        {"example.com", true},
        {"EXAMPLE.COM.", true},
        {"xn--bcher-kva.de", true},
        {"bücher.de", true},
        {"localhost", false},
        {"LocalHost..", false},
        {"a.localhost", false},
        {"printer.local", false},
        {"db.internal", false},
        {"nas.lan", false},
        {"router.home.arpa", false},
        {"intranet", false},
        {"", false},
        {"...", false},
        {"127.0.0.1", false},
        {"10.1.2.3", false},
        {"192.168.1.1", false},
        {"169.254.1.1", false},
        {"100.64.0.1", false},
        {"100.127.0.1", false},
        {"172.16.0.1", false},
        {"172.31.0.1", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"0.1.2.3", false},
        {"172.32.0.1", true},
        {"100.128.0.1", true},
        {"8.8.8.8", true},
        {"1.2.3", false},
        {"1.2.3.256", false},
        {"1..2.3.4", true},
        {"010.0.0.1", false},
        {"0177.0.0.1", true},
        {"99999999999999999999.1.1.1", false},
        {"١.٢.٣.٤", false},
        {"::1", false},
        {"::ffff:127.0.0.1", false},
        {"fd00::1", false},
        {"FC00::1", false},
        {"fe80::1", false},
        {"2001:db8::1", true},
        {"1.2.3.4.example", true},
        {"2130706433", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageLoader::isPublicHost(c.host), c.isPublic) << c.host;
    // A URL without any host gives no text to judge and counts as not public.
    EXPECT_FALSE(ImageLoader::isPublicHost(std::nullopt));
}

// ---- Inline data URIs and source texts -------------------------------------------------------

TEST(ImageLoaderInline, ReencodesFromSniffedBytes) {
    struct Case {
        const char* name;
        std::string source;
        std::string expected;  // "" for no image
    };
    const std::string pngPayload = "iVBORw0KGgoAAAANSUhEUg==";
    // The declared type has no say in the result: a PNG payload labelled as GIF comes back as
    // image/png. The payload is read strictly, so a line break, a missing fill sign or a foreign
    // character loses the whole image. "base64" has to be the last parameter before the comma,
    // though other parameters may stand in front of it.
    const Case cases[] = {
        {"png", pngURI, pngURI},
        {"jpeg", jpegURI, jpegURI},
        {"gif", gifURI, gifURI},
        {"webp", webpURI, webpURI},
        {"bmp", bmpURI, bmpURI},
        {"svg", svgURI, svgURI},
        {"declared gif holding png", "data:image/gif;base64," + pngPayload, pngURI},
        {"capitals", "DATA:IMAGE/PNG;BASE64," + pngPayload, pngURI},
        {"no declared type", "data:;base64,Qk0eAAAA", bmpURI},
        {"parameters before base64",
         "data:image/"
         "svg+xml;charset=utf-8;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=",
         svgURI},
        {"blanks around", " \t" + std::string(pngURI) + " \n", pngURI},
        {"not base64", "data:image/svg+xml,<svg/>", ""},
        {"base64 not last", "data:image/png;base64;x," + pngPayload, ""},
        {"no comma", "data:image/png;base64", ""},
        {"bad character", "data:image/png;base64,iVBORw0KGgo!AAANSUhEUg==", ""},
        {"missing fill", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg", ""},
        {"line break in payload", "data:image/png;base64,iVBORw0K\nGgoAAAANSUhEUg==", ""},
        {"not an image", "data:image/png;base64,aGVsbG8sIG5vdCBhbiBpbWFnZQ==", ""},
        {"empty payload", "data:image/png;base64,", ""},
        {"only blanks", " \n\t ", ""},
        {"empty", "", ""},
        {"unsupported scheme", "ftp://example.com/a.png", ""},
        {"script scheme", "javascript:alert(1)//.png", ""},
    };
    for (const Case& c : cases) {
        const ImageMap images = ImageLoader::load({c.source}, "/nonexistent");
        // The map is keyed by the source exactly as it was passed in. The case with blanks around
        // it is found under the text including those blanks, although they are ignored for
        // decoding.
        EXPECT_EQ(lookup(images, c.source), c.expected) << c.name;
        // The size check separates a source that has no entry from one stored with an empty value,
        // which lookup() cannot do.
        EXPECT_EQ(images.size(), c.expected.empty() ? 0u : 1u) << c.name;
    }
}

TEST(ImageLoaderInline, LimitsSourceLength) {
    // Source texts count user-perceived characters: each "e" + U+0301 is one of them.
    const std::string tail = ";base64,iVBORw0KGgoAAAANSUhEUg==";
    // Builds a URI of exactly the wanted number of characters by filling the declared type, which
    // sniffing ignores, so length alone decides the outcome. "data:" and the tail take 5 + 32 = 37
    // characters; for 4095 the loop adds 4058 units. Each unit has to count as one character for
    // this to hold.
    auto padded = [&](std::size_t characters, const std::string& unit) {
        std::string text = "data:";
        for (std::size_t n = 5 + tail.size(); n < characters; ++n) text += unit;
        return text + tail;
    };
    struct Case {
        const char* name;
        std::string source;
        bool loads;
    };
    // The limit lies between 4095 and 4096 characters. The last case is 37 + 4058 * 3 = 12,211
    // bytes long and still loads, so a limit counted in bytes or code points would fail here.
    const Case cases[] = {
        {"4095 characters", padded(4095, "a"), true},
        {"4096 characters", padded(4096, "a"), false},
        {"4095 characters of combining sequences", padded(4095, "e\xCC\x81"), true},
    };
    for (const Case& c : cases) {
        const ImageMap images = ImageLoader::load({c.source}, "/nonexistent");
        EXPECT_EQ(images.count(c.source), c.loads ? 1u : 0u) << c.name;
    }
}

TEST(ImageLoaderInline, CanonicallyEquivalentSpellingsAreOneSource) {
    // "é" composed and decomposed: one source, both spellings embedded.
    const std::string composed = "data:image/\xC3\xA9;base64,Qk0eAAAA";
    const std::string decomposed = "data:image/e\xCC\x81;base64,Qk0eAAAA";
    // The decomposed spelling is passed twice and the composed one once. Repeats of the same bytes
    // share an entry, but each distinct spelling keeps its own key, so that a caller can look up
    // the text as it wrote it: three inputs, two entries.
    const ImageMap images = ImageLoader::load({decomposed, composed, decomposed}, "/nonexistent");
    EXPECT_EQ(lookup(images, composed), bmpURI);
    EXPECT_EQ(lookup(images, decomposed), bmpURI);
    EXPECT_EQ(images.size(), 2u);
}

// ---- Local files -----------------------------------------------------------------------------

class ImageLoaderLocal : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tolva-images-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        write("a.png", pngBytes);
        write("b.jpg", jpegBytes);
        write("c.gif", gifBytes);
        write("d.webp", webpBytes);
        write("e.bmp", bmpBytes);
        write("f.svg", svgBytes);
        write("upper.PNG", pngBytes);
        write("jpeg-inside.png", jpegBytes);
        // A valid PNG under a text extension: only its name can be the reason for refusing it.
        // text.png below is the reverse, with an accepted name and unusable content.
        write("notes.txt", pngBytes);
        write("text.png", "just some text");
        write("empty.png", "");
        write("space name.png", gifBytes);
        write("bad%zz.png", bmpBytes);
        // Zero padding brings the file to exactly 8,000,000 bytes while the signature stays at the
        // front. over.png is one byte longer, so the pair marks both sides of the size limit.
        write("exact.png", pngBytes + std::string(8'000'000 - pngBytes.size(), '\0'));
        write("over.png", pngBytes + std::string(8'000'001 - pngBytes.size(), '\0'));
        fs::create_directory(dir_ / "folder.png");
        fs::create_directory(dir_ / "sub");
        // The links cross names and targets. to-text.png has an image extension but leads to
        // notes.txt, and image.txt has a text extension but leads to a.png, which shows whether
        // the link or its target is judged.
        fs::create_symlink(dir_ / "notes.txt", dir_ / "to-text.png");
        fs::create_symlink(dir_ / "c.gif", dir_ / "to-gif.png");
        fs::create_symlink(dir_ / "a.png", dir_ / "image.txt");
        // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
        // loader that opened it like an ordinary file would hang the test instead of failing it.
        ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& bytes) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the loader reads it. Binary mode keeps the image bytes from being
        // translated.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(ImageLoaderLocal, LoadsImageFilesByTheirBytes) {
    struct Case {
        const char* name;
        std::string source;
        const char* mime;  // "" for no image
    };
    const std::string d = dir_.string();
    // Two separate decisions show up here: the extension of the final target decides whether a
    // file is considered, and the bytes decide its type. The encoded NUL case guards the first
    // one: "notes.txt%00.png" ends in .png as text, but an API working on C strings would stop at
    // the NUL and open notes.txt.
    const Case cases[] = {
        {"png", "a.png", "image/png"},
        {"jpeg", "b.jpg", "image/jpeg"},
        {"gif", "c.gif", "image/gif"},
        {"webp", "d.webp", "image/webp"},
        {"bmp", "e.bmp", "image/bmp"},
        {"svg", "f.svg", "image/svg+xml"},
        {"extension in capitals", "upper.PNG", "image/png"},
        {"type from bytes, not extension", "jpeg-inside.png", "image/jpeg"},
        {"text extension holding png", "notes.txt", ""},
        {"image extension holding text", "text.png", ""},
        {"link with image extension to a text file", "to-text.png", ""},
        {"link to an image", "to-gif.png", "image/gif"},
        {"link with text extension to an image (judged by its target)", "image.txt", "image/png"},
        {"empty file", "empty.png", ""},
        {"directory", "folder.png", ""},
        {"fifo", "pipe.png", ""},
        {"8,000,000 bytes", "exact.png", "image/png"},
        {"8,000,001 bytes", "over.png", ""},
        {"missing", "missing.png", ""},
        {"percent-encoded space", "space%20name.png", "image/gif"},
        {"undecodable percent sign used as written", "bad%zz.png", "image/bmp"},
        {"dot segments", "sub/../a.png", "image/png"},
        {"absolute path", d + "/b.jpg", "image/jpeg"},
        {"file URL", "file://" + d + "/space%20name.png", "image/gif"},
        {"file URL in capitals", "FILE://" + d + "/a.png", "image/png"},
        {"encoded NUL", "notes.txt%00.png", ""},
    };
    for (const Case& c : cases) {
        // Each case is loaded by its own call. In a single call exact.png alone would use about a
        // third of the page total, and the cap on the number of sources would drop some cases.
        const ImageMap images = ImageLoader::load({c.source}, dir_);
        EXPECT_EQ(mimeOf(lookup(images, c.source)), c.mime) << c.name;
    }
    // The loop compares types alone, so this checks once that the content of a file also arrives
    // unchanged.
    EXPECT_EQ(lookup(ImageLoader::load({"a.png"}, dir_), "a.png"), pngURI);
}

TEST_F(ImageLoaderLocal, KeepsThePageTotalInSourceOrder) {
    // Each 8,000,000-byte PNG becomes a data URI of 10,666,690 bytes: two fit in 32,000,000, the
    // third does not, and a small image sorting after it is dropped too.
    for (const char* name : {"big1.png", "big2.png", "big3.png"})
        write(name, pngBytes + std::string(8'000'000 - pngBytes.size(), '\0'));
    // The sources are passed in reverse to show that sorted order decides, not the order given.
    // big1 and big2 use 21,333,380 bytes, and big3 would bring the total to 32,000,070. c.gif
    // would still fit in the space left, yet it is dropped: nothing after the first image that
    // does not fit is kept.
    const ImageMap images = ImageLoader::load({"c.gif", "big3.png", "big2.png", "big1.png"}, dir_);
    EXPECT_EQ(images.count("big1.png"), 1u);
    EXPECT_EQ(images.count("big2.png"), 1u);
    EXPECT_EQ(images.count("big3.png"), 0u);
    EXPECT_EQ(images.count("c.gif"), 0u);
    EXPECT_EQ(images.size(), 2u);
}

TEST_F(ImageLoaderLocal, PageTotalMayReachTheLimitExactly) {
    // Data URIs of 10,666,690 + 10,666,690 + 8,000,022 + 2,666,598 bytes: exactly 32,000,000, all
    // kept. One more Base64 group in the last one passes the limit and drops it. The small image
    // sorting after them is dropped in both cases.
    auto png = [](std::size_t size) {
        // The size has to be at least that of pngBytes, 16 bytes; below that the unsigned
        // subtraction would wrap around.
        return pngBytes + std::string(size - pngBytes.size(), '\0');
    };
    write("p1.png", png(8'000'000));
    write("p2.png", png(8'000'000));
    write("p3.png", png(6'000'000));
    write("p4.png", png(1'999'932));
    write("p5.png", png(1'999'935));
    write("z.gif", gifBytes);
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::size_t kept;
        std::size_t total;
    };
    // A data URI is 22 characters of prefix plus four for every three bytes begun. 1,999,932 bytes
    // give 666,644 groups, so 2,666,576 + 22 = 2,666,598. Three more bytes add one group of four
    // characters. In the second case the number in the name is the total that was refused, while
    // 29,333,402 is what the first three images keep.
    const Case cases[] = {
        {"total exactly 32,000,000",
         {"p4.png", "p3.png", "p2.png", "p1.png", "z.gif"},
         4,
         32'000'000},
        {"total 32,000,004", {"p5.png", "p3.png", "p2.png", "p1.png", "z.gif"}, 3, 29'333'402},
    };
    for (const Case& c : cases) {
        const ImageMap images = ImageLoader::load(c.sources, dir_);
        std::size_t total = 0;
        // The whole URI counts towards the total, prefix included, not just the image bytes.
        for (const auto& [source, uri] : images) total += uri.size();
        EXPECT_EQ(images.size(), c.kept) << c.name;
        EXPECT_EQ(images.count("z.gif"), 0u) << c.name;
        EXPECT_EQ(total, c.total) << c.name;
    }
}

// ---- Remote images ---------------------------------------------------------------------------

// The server's routes, answered to every test below.
std::map<std::string, Response> routes() {
    std::map<std::string, Response> r;
    // Every image is served as text/plain, so a loader that relied on the Content-Type header
    // would fail all the remote tests that expect an image.
    auto image = [](std::string body) {
        Response response;
        response.headers = {"Content-Type: text/plain"};  // never trusted
        response.body = std::move(body);
        return response;
    };
    auto status = [&](int code, std::string body) {
        Response response = image(std::move(body));
        response.status = code;
        return response;
    };
    r["/a.png"] = image(pngBytes);
    r["/b.jpg"] = image(jpegBytes);
    r["/c.gif"] = image(gifBytes);
    r["/d.webp"] = image(webpBytes);
    r["/e.bmp"] = image(bmpBytes);
    r["/f.svg"] = image(svgBytes);
    r["/text"] = image("plain text");
    // The body is a valid PNG, so the status code is the one thing that can keep it out.
    r["/404"] = status(404, pngBytes);
    r["/204"] = status(204, "");
    r["/304"] = status(304, "");
    r["/500"] = status(500, pngBytes);

    // The real body is a tiny PNG, so the announced length is what rules this answer out. The hold
    // of 5 s is longer than both time limits in widened().
    Response declaredTooLong = image(pngBytes);
    declaredTooLong.declaredLength = 8'000'001;
    declaredTooLong.holdAfterHeaders = 5000ms;
    r["/declared-too-long"] = declaredTooLong;

    Response streamedTooLong = image(pngBytes);
    streamedTooLong.declareLength = false;
    streamedTooLong.streamBytes = 64'000'000;
    r["/streamed-too-long"] = streamedTooLong;

    // The PNG header and the streamed bytes add up to exactly 8,000,000, the largest size
    // accepted, without a declared length to go by.
    Response streamedWithin = image(pngBytes);
    streamedWithin.declareLength = false;
    streamedWithin.streamBytes = 8'000'000 - pngBytes.size();
    r["/streamed-within"] = streamedWithin;

    Response slowAnswer = image(pngBytes);
    slowAnswer.delay = 10'000ms;
    r["/slow-answer"] = slowAnswer;

    // 1016 bytes at 50 ms each would take about 50 seconds, far past any time limit used in these
    // tests.
    Response slowBody = image(pngBytes + std::string(1000, '\0'));
    slowBody.dripInterval = 50ms;
    r["/slow-body"] = slowBody;

    for (const char* name : {"/big1.png", "/big2.png", "/big3.png"})
        r[name] = image(pngBytes + std::string(8'000'000 - pngBytes.size(), '\0'));
    // The 25 names run from 10 to 34. All have two digits, so their text order is also their
    // numeric order.
    for (int i = 10; i < 35; ++i) r["/many/" + std::to_string(i) + ".png"] = image(pngBytes);
    return r;
}

class ImageLoaderRemote : public ::testing::Test {
  protected:
    // A fresh server for each test, so request counts start at zero.
    void SetUp() override {
        // The routes are built before the server exists, so its port is not known yet and port()
        // cannot be called there. That is why the redirect targets carry the text "{port}" instead
        // of a number.
        server_ = new LoopbackHTTPServer(withRedirects());
        ASSERT_TRUE(server_->running());
    }
    void TearDown() override {
        delete server_;
        server_ = nullptr;
    }

    static std::map<std::string, Response> withRedirects();

    // Usable between SetUp and TearDown, since server_ is null outside them.
    static std::string port() { return server_->portText(); }
    static std::string url(const std::string& host, const std::string& path) {
        return "http://" + host + ":" + port() + path;
    }
    static std::string pics(const std::string& path) { return url("pics.example", path); }

    // Both test names resolve to 127.0.0.1; only "pics.example" may connect there.
    static ImageFetchPolicy widened() {
        // Starts from the normal policy, opens loopback to one of the two pinned names, and
        // shortens the time limits so that slow routes end within seconds. The other name stays
        // closed, which gives the redirect tests a public name that must be refused.
        ImageFetchPolicy policy = pinned();
        policy.loopbackHosts = {"pics.example"};
        policy.requestTimeout = 2000ms;
        policy.resourceTimeout = 4000ms;
        return policy;
    }
    // The normal policy, with the same pinned names.
    static ImageFetchPolicy pinned() {
        ImageFetchPolicy policy;
        // Each entry holds the port of the current server, so a policy belongs to one test and has
        // to be built after SetUp has run.
        policy.resolve = {"pics.example:" + port() + ":127.0.0.1",
                          "rebound.example:" + port() + ":127.0.0.1"};
        return policy;
    }

    // Static so that the static helpers and the lambdas without captures handed to eventually()
    // can reach it. The fixture owns it: SetUp creates it and TearDown deletes it.
    static LoopbackHTTPServer* server_;
};

LoopbackHTTPServer* ImageLoaderRemote::server_ = nullptr;

std::map<std::string, Response> ImageLoaderRemote::withRedirects() {
    std::map<std::string, Response> r = routes();
    auto redirect = [](int code, std::string location) {
        Response response;
        response.status = code;
        response.headers = {"Location: " + location};
        return response;
    };
    // The chain uses three forms of target: a full URL, an absolute path and a relative name. From
    // /hop3, "a.png" resolves to /a.png.
    r["/hop1"] = redirect(302, "http://pics.example:{port}/hop2");
    r["/hop2"] = redirect(301, "/hop3");
    r["/hop3"] = redirect(307, "a.png");
    r["/to-loopback"] = redirect(302, "http://pics.example:{port}/to-loopback-2");
    r["/to-loopback-2"] = redirect(308, "http://127.0.0.1:{port}/private.png");
    r["/to-localhost"] = redirect(302, "http://localhost:{port}/private.png");
    r["/to-octal"] = redirect(302, "http://0177.0.0.1:{port}/private.png");
    r["/to-ftp"] = redirect(302, "ftp://pics.example/a.png");
    r["/to-file"] = redirect(302, "file:///etc/passwd");
    r["/to-rebound"] = redirect(302, "http://rebound.example:{port}/rebound.png");
    r["/loop"] = redirect(302, "/loop");
    r["/no-location"] = redirect(302, "");
    // These two targets hold a real PNG, so a loader that did follow a forbidden redirect would
    // return an image as well as raise the request count.
    r["/private.png"].body = pngBytes;
    r["/rebound.png"].body = pngBytes;
    return r;
}

TEST_F(ImageLoaderRemote, EmbedsStatus200AnswersByTheirBytes) {
    struct Case {
        const char* name;
        std::string path;
        std::string expected;  // "" for no image
    };
    const Case cases[] = {
        {"png", "/a.png", pngURI},
        {"jpeg", "/b.jpg", jpegURI},
        {"gif", "/c.gif", gifURI},
        {"webp", "/d.webp", webpURI},
        {"bmp", "/e.bmp", bmpURI},
        {"svg", "/f.svg", svgURI},
        {"not an image", "/text", ""},
        {"404 with image body", "/404", ""},
        {"204", "/204", ""},
        {"304", "/304", ""},
        {"500 with image body", "/500", ""},
        {"redirect chain with relative targets", "/hop1", pngURI},
    };
    for (const Case& c : cases) {
        const std::string source = pics(c.path);
        const ImageMap images = ImageLoaderTestHook::load({source}, widened());
        EXPECT_EQ(lookup(images, source), c.expected) << c.name;
    }
    EXPECT_EQ(server_->requests("/a.png"), 2);  // once directly, once at the end of the chain
}

TEST_F(ImageLoaderRemote, SendsFixedHeaders) {
    ImageLoaderTestHook::load({pics("/a.png")}, widened());
    // The whole request head is compared, so any additional header, such as a cookie, a referrer
    // or an accepted encoding, makes this fail, as does a change in their order.
    EXPECT_EQ(server_->stats("/a.png").lastRequestHead,
              "GET /a.png HTTP/1.1\r\n"
              "Host: pics.example:" +
                  port() +
                  "\r\n"
                  "User-Agent: Tolva-md\r\n"
                  "Accept: image/*\r\n");
}

TEST_F(ImageLoaderRemote, CutsOffBodiesOverTheLimit) {
    const std::string declared = pics("/declared-too-long");
    const std::string streamed = pics("/streamed-too-long");
    const std::string within = pics("/streamed-within");
    const ImageMap images = ImageLoaderTestHook::load({declared, streamed, within}, widened());
    EXPECT_EQ(images.count(declared), 0u);
    EXPECT_EQ(images.count(streamed), 0u);
    EXPECT_EQ(mimeOf(lookup(images, within)), "image/png");
    // This is the URI size of exactly 8,000,000 bytes, so the body was kept to its last byte and
    // not cut at the limit.
    EXPECT_EQ(lookup(images, within).size(), 10'666'690u);

    // The declared length ends the transfer before any body is awaited; the streamed one ends
    // as soon as it passes 8,000,000 bytes, long before the server's 64,000,000.
    EXPECT_TRUE(eventually([] { return server_->stats("/declared-too-long").clientHungUpEarly; }));
    EXPECT_TRUE(eventually([] { return server_->stats("/streamed-too-long").clientHungUpEarly; }));
    // The allowance of three times the limit leaves room for data that was already on its way when
    // the client hung up.
    EXPECT_LT(server_->stats("/streamed-too-long").bodyBytesSent, 24'000'000u);
}

TEST_F(ImageLoaderRemote, GivesUpOnSlowServers) {
    ImageFetchPolicy policy = widened();
    // The drip of 50 ms stays well under the 300 ms limit, so the two limits are tested
    // separately: the silent server meets the first, the dripping one the second after 800 ms.
    policy.requestTimeout = 300ms;
    policy.resourceTimeout = 800ms;
    const std::string silent = pics("/slow-answer");  // says nothing for 10 s
    const std::string dripping =
        pics("/slow-body");  // a byte every 50 ms: only the whole-load limit ends it
    const ImageMap images = ImageLoaderTestHook::load({silent, dripping}, policy);
    EXPECT_TRUE(images.empty());
    // One request shows that a timeout is not followed by a retry.
    EXPECT_EQ(server_->requests("/slow-answer"), 1);
    EXPECT_TRUE(eventually([] { return server_->stats("/slow-body").clientHungUpEarly; }));
}

TEST_F(ImageLoaderRemote, FollowsOnlyRedirectsToPublicWebHosts) {
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"chain ending at a loopback literal", "/to-loopback"},
        {"to localhost", "/to-localhost"},
        {"to an octal loopback form", "/to-octal"},
        {"to ftp", "/to-ftp"},
        {"to a file URL", "/to-file"},
        {"to a public name that resolves to loopback", "/to-rebound"},
        {"without a target", "/no-location"},
        {"in a loop", "/loop"},
    };
    // The policy lets pics.example connect, so the first request of each case gets through and the
    // redirect target is what decides.
    for (const Case& c : cases) {
        const std::string source = pics(c.path);
        EXPECT_TRUE(ImageLoaderTestHook::load({source}, widened()).empty()) << c.name;
    }
    // The chain was followed for its permitted first hop and stopped at the second, before
    // /private.png was requested.
    EXPECT_EQ(server_->requests("/to-loopback-2"), 1);
    EXPECT_EQ(server_->requests("/private.png"), 0);
    EXPECT_EQ(server_->requests("/rebound.png"), 0);
    EXPECT_EQ(server_->requests("/loop"), 17);  // the first request and 16 redirects
}

TEST_F(ImageLoaderRemote, NeverContactsLoopbackUnderTheNormalPolicy) {
    // The same server, reached through names and literal forms that pass the text rules (or are
    // rewritten by the URL parser into ones that do not); none of them may connect.
    const std::vector<std::string> names = {
        pics("/a.png"),                          // a public name resolving to 127.0.0.1
        pics("/to-rebound"),                     // a redirect to such a name
        url("rebound.example", "/rebound.png"),  //
    };
    // Literal forms need no name look-up, so the public entry point is tried with them too.
    const std::vector<std::string> literals = {
        url("0177.0.0.1", "/a.png"),          // octal
        url("0x7f.0.0.1", "/a.png"),          // hexadecimal
        url("2130706433", "/a.png"),          // one number
        url("127.1", "/a.png"),               // short form
        url("%30x7f.1", "/a.png"),            // stays a "domain name" for the text rules
        url("[0:0:0:0:0:0:0:1]", "/a.png"),   // IPv6 loopback written out
        url("[::ffff:127.0.0.1]", "/a.png"),  // IPv4-mapped
        url("localhost", "/a.png"),
        url("LOCALHOST.", "/a.png"),
        url("%6cocalhost", "/a.png"),  // percent-encoded name
        url("127.0.0.1", "/a.png"),
    };
    // Three names and eleven literals make 14 sources. The list has to stay within the 24 that one
    // call loads, or those sorting last would pass without having been tried.
    std::vector<std::string> sources = names;
    sources.insert(sources.end(), literals.begin(), literals.end());
    EXPECT_TRUE(ImageLoaderTestHook::load(sources, pinned()).empty());
    EXPECT_TRUE(ImageLoader::load(literals, "/nonexistent").empty());
    // An empty result could also come from a request that was sent and then discarded, so the
    // server's own count is what proves that no request arrived.
    EXPECT_EQ(server_->totalRequests(), 0);
}

TEST_F(ImageLoaderRemote, IgnoresProxySettings) {
    // A proxy from the environment would carry the request to the server by an address that is
    // not allowed; the loader connects directly instead.
    const std::string proxy = "http://127.0.0.1:" + port();
    setenv("http_proxy", proxy.c_str(), 1);
    setenv("ALL_PROXY", proxy.c_str(), 1);
    const std::string source = pics("/e.bmp");
    const ImageMap images = ImageLoaderTestHook::load({source}, widened());
    // The environment belongs to the whole process, so both variables are removed straight after
    // the load, before they can affect later tests.
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    EXPECT_EQ(lookup(images, source), bmpURI);
    EXPECT_EQ(server_->requests(source), 0);  // a proxied request names the whole URL
}

TEST_F(ImageLoaderRemote, LoadsTheFirst24DistinctSourcesInTextOrder) {
    // 25 distinct sources given in reverse; "/many/34.png" sorts last and stays out even though
    // it comes first. A duplicate counts once and is fetched once.
    std::vector<std::string> sources;
    // Counting down puts the source that must be left out first, so a loader that took the first
    // 24 as given would keep it.
    for (int i = 34; i >= 10; --i) sources.push_back(pics("/many/" + std::to_string(i) + ".png"));
    sources.push_back(pics("/many/10.png"));
    const ImageMap images = ImageLoaderTestHook::load(sources, widened());
    EXPECT_EQ(images.size(), 24u);
    EXPECT_EQ(images.count(pics("/many/10.png")), 1u);
    EXPECT_EQ(images.count(pics("/many/33.png")), 1u);
    EXPECT_EQ(images.count(pics("/many/34.png")), 0u);
    EXPECT_EQ(server_->requests("/many/10.png"), 1);
    EXPECT_EQ(server_->requests("/many/34.png"), 0);
}

TEST_F(ImageLoaderRemote, KeepsThePageTotalWithinLimit) {
    const std::string big1 = pics("/big1.png"), big2 = pics("/big2.png"), big3 = pics("/big3.png");
    const std::string small = pics("/c.gif");  // sorts after the big ones
    // big1 is listed twice. If the repeat were counted again, it would use up the room for big2;
    // the request count at the end shows that it was not fetched twice either.
    const ImageMap images = ImageLoaderTestHook::load({small, big3, big2, big1, big1}, widened());
    EXPECT_EQ(images.count(big1), 1u);
    EXPECT_EQ(images.count(big2), 1u);
    EXPECT_EQ(images.count(big3), 0u);
    EXPECT_EQ(images.count(small), 0u);
    EXPECT_EQ(server_->requests("/big1.png"), 1);
}

TEST_F(ImageLoaderRemote, MixesRemoteLocalAndInlineSources) {
    const std::string remote = pics("/b.jpg");
    // The three kinds of source share one call and one result map. The file does not exist and
    // leaves no entry, without disturbing the other two.
    const ImageMap images =
        ImageLoaderTestHook::load({remote, gifURI, "/nonexistent/x.png"}, widened());
    EXPECT_EQ(lookup(images, remote), jpegURI);
    EXPECT_EQ(lookup(images, gifURI), gifURI);
    EXPECT_EQ(images.size(), 2u);
}

TEST_F(ImageLoaderRemote, StopsWhenAsked) {
    std::stop_source stop;
    // The stop comes after 100 ms, while both routes are still holding back their data, so it has
    // to interrupt running transfers and not merely prevent new ones.
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const ImageMap images = ImageLoaderTestHook::load({pics("/slow-answer"), pics("/slow-body")},
                                                      widened(), stop.get_token());
    const auto took = std::chrono::steady_clock::now() - started;
    // The join comes before the checks and before the end of scope: destroying a thread that is
    // still joinable ends the process, and the lambda refers to the local stop source.
    stopper.join();
    EXPECT_TRUE(images.empty());
    EXPECT_LT(took, 2000ms);  // generous: the loads alone would take 4 s
}

}  // namespace
}  // namespace tolva
