// What a heavy result page carries besides its results (see SearchEngine.h,
// "Heavy pages"): inline styles and scripts, images as data URIs, and the
// bytes of the engine's /heavy/asset paths. Everything is generated from
// fixed seeds, so every page and every engine gets the same bytes; nothing is
// taken from a saved page. Only SearchEngine.cpp includes this header.
//
// Scripts and styles hold no '<' (comparisons are written with '>'), so
// that nothing in them can end their element or read as a tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace serp_heavy
{
// The parts every heavy page shares.
struct CParts
{
    std::string styles;      // <style> blocks for the head
    std::string headScript;  // a <script> block run while the head is parsed
    std::string topImages;   // data-URI <img> elements above the results
    std::string footImages;  // data-URI <img> elements and spans painted by CSS backgrounds
    std::string lateScripts; // <script> blocks after the results
    int dataImages = 0;      // data URIs in all of them
};

// A linear congruential generator: the same sequence on every platform.
class CRandom
{
public:
    explicit CRandom(std::uint64_t seed) : m_state(seed * 2862933555777941757ULL + 3037000493ULL) {}
    std::uint32_t Next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint32_t>(bound)); }

private:
    std::uint64_t m_state;
};

inline std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

inline std::string Base64(const std::string& bytes)
{
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        text += ALPHABET[(group >> 18) & 63];
        text += ALPHABET[(group >> 12) & 63];
        text += left > 1 ? ALPHABET[(group >> 6) & 63] : '=';
        text += left > 2 ? ALPHABET[group & 63] : '=';
    }
    return text;
}

inline void PutBigEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

inline void PutLittleEndian16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline std::uint32_t Crc32(const std::string& bytes)
{
    static const struct Table
    {
        std::uint32_t entries[256];
        Table()
        {
            for (std::uint32_t n = 0; n < 256; ++n)
            {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
                entries[n] = c;
            }
        }
    } table;
    std::uint32_t crc = 0xFFFFFFFFU;
    for (unsigned char c : bytes)
        crc = table.entries[(crc ^ c) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFU;
}

inline std::string PngChunk(const char* type, const std::string& data)
{
    std::string chunk;
    PutBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    chunk += typed;
    PutBigEndian32(chunk, Crc32(typed));
    return chunk;
}

// A PNG of soft gradients and noise, its pixels stored without compression
// (deflate's stored blocks): a few KB for an icon, as base64 thumbnails are.
inline std::string Png(int width, int height, bool alpha, std::uint64_t seed)
{
    CRandom random(seed);
    const int channels = alpha ? 4 : 3;
    const int base[3] = {random.Below(256), random.Below(256), random.Below(256)};
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + width * channels));
    for (int y = 0; y < height; ++y)
    {
        raw += '\0'; // filter: none
        for (int x = 0; x < width; ++x)
        {
            const int noise = random.Below(24);
            for (int c = 0; c < 3; ++c)
                raw += static_cast<char>((base[c] + x * (3 + c) + y * (5 - c) + noise) & 0xFF);
            if (alpha)
                raw += static_cast<char>(255 - ((x + y) * 4 & 0x7F));
        }
    }

    std::string zlib = "\x78\x01";
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char c : raw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535)
    {
        const std::size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
        zlib += static_cast<char>(at + length >= raw.size() ? 1 : 0); // BFINAL, stored
        PutLittleEndian16(zlib, static_cast<unsigned>(length));
        PutLittleEndian16(zlib, static_cast<unsigned>(~length & 0xFFFF));
        zlib.append(raw, at, length);
        if (raw.empty())
            break;
    }
    PutBigEndian32(zlib, (b << 16) | a);

    std::string header;
    PutBigEndian32(header, static_cast<std::uint32_t>(width));
    PutBigEndian32(header, static_cast<std::uint32_t>(height));
    header += static_cast<char>(8);                       // bits per channel
    header += static_cast<char>(alpha ? 6 : 2);           // RGBA or RGB
    header += std::string("\0\0\0", 3);                   // deflate, adaptive filters, no interlace
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", "");
}

// A GIF of 256 colours whose LZW stream holds every pixel as a literal code
// of 9 bits, the table cleared before it would need 10: a valid GIF with no
// compression to speak of.
inline std::string Gif(int width, int height, std::uint64_t seed)
{
    CRandom random(seed);
    std::string gif = "GIF89a";
    PutLittleEndian16(gif, static_cast<unsigned>(width));
    PutLittleEndian16(gif, static_cast<unsigned>(height));
    gif += static_cast<char>(0xF7); // a global table of 256 colours
    gif += std::string("\0\0", 2);
    for (int n = 0; n < 256; ++n)
        for (int c = 0; c < 3; ++c)
            gif += static_cast<char>((n * (c + 1) * 37 + random.Below(16)) & 0xFF);
    gif += ',';
    gif += std::string(4, '\0');
    PutLittleEndian16(gif, static_cast<unsigned>(width));
    PutLittleEndian16(gif, static_cast<unsigned>(height));
    gif += '\0';
    gif += static_cast<char>(8); // minimum code size

    constexpr unsigned CLEAR = 256;
    constexpr unsigned END = 257;
    constexpr int LITERALS_PER_TABLE = 250;
    std::string stream;
    std::uint32_t bits = 0;
    int pending = 0;
    auto put = [&](unsigned code) {
        bits |= code << pending;
        pending += 9;
        while (pending >= 8)
        {
            stream += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            pending -= 8;
        }
    };
    int sinceClear = LITERALS_PER_TABLE;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (sinceClear == LITERALS_PER_TABLE)
            {
                put(CLEAR);
                sinceClear = 0;
            }
            put(static_cast<unsigned>((x * 5 + y * 3 + random.Below(8)) & 0xFF));
            ++sinceClear;
        }
    put(END);
    if (pending > 0)
        stream += static_cast<char>(bits & 0xFF);
    for (std::size_t at = 0; at < stream.size(); at += 255)
    {
        const std::size_t length = stream.size() - at < 255 ? stream.size() - at : 255;
        gif += static_cast<char>(length);
        gif.append(stream, at, length);
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// Data image n of a page: PNG (some with alpha) or GIF, 20 to 36 pixels a side.
inline std::string DataImage(int n, int& width, int& height)
{
    width = 20 + (n * 7) % 17;
    height = 20 + (n * 11) % 15;
    const std::uint64_t seed = 1000 + static_cast<std::uint64_t>(n);
    const std::string bytes = n % 4 == 3 ? Gif(width, height, seed) : Png(width, height, n % 4 == 1, seed);
    return std::string(n % 4 == 3 ? "data:image/gif;base64," : "data:image/png;base64,") + Base64(bytes);
}

inline std::string DataImageElement(int n)
{
    int width = 0;
    int height = 0;
    const std::string uri = DataImage(n, width, height);
    return "<img class=\"hv-icon\" src=\"" + uri + "\" alt=\"\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\">";
}

inline std::string HexColour(CRandom& random)
{
    static const char HEX[] = "0123456789abcdef";
    std::string colour = "#";
    for (int i = 0; i < 6; ++i)
        colour += HEX[random.Below(16)];
    return colour;
}

// Style rules for classes hv-cK and others no element has, as a site's
// shared style sheet holds many rules a page never uses.
inline std::string StyleRules(int first, int count, CRandom& random)
{
    std::string css;
    for (int k = first; k < first + count; ++k)
    {
        const std::string c = ".hv-c" + std::to_string(k);
        switch (k % 5)
        {
        case 0:
            css += c + "{margin:" + std::to_string(random.Below(9)) + "px " + std::to_string(random.Below(17)) +
                   "px;padding:" + std::to_string(random.Below(5)) + "px;color:" + HexColour(random) +
                   ";font-size:" + std::to_string(12 + k % 6) + "px;line-height:" + std::to_string(16 + k % 8) +
                   "px}\n";
            break;
        case 1:
            css += c + ":hover," + c + ":focus-visible{color:" + HexColour(random) +
                   ";text-decoration:underline;outline:1px dotted " + HexColour(random) + "}\n";
            break;
        case 2:
            css += ".hv-top " + c + ">span,.hv-foot " + c + ">span{display:inline-block;min-width:" +
                   std::to_string(8 + random.Below(40)) + "px;border-bottom:1px solid " + HexColour(random) + "}\n";
            break;
        case 3:
            css += ".hv-n" + c + "{background-color:" + HexColour(random) + ";border-radius:" +
                   std::to_string(random.Below(12)) + "px;box-shadow:0 1px " + std::to_string(1 + random.Below(6)) +
                   "px rgba(0,0,0,." + std::to_string(1 + random.Below(8)) + ")}\n";
            break;
        default:
            css += "@media (max-width:" + std::to_string(480 + random.Below(600)) + "px){" + c +
                   "{display:none}.hv-x" + std::to_string(k) + " .hv-y" + std::to_string(k) +
                   "{flex:1 1 auto;transform:translateX(" + std::to_string(random.Below(20)) + "px)}}\n";
            break;
        }
    }
    return css;
}

// A word for the scripts' string tables.
inline std::string Word(CRandom& random)
{
    static const char* const SYLLABLES[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo",
                                            "ber", "dan", "fel", "gor", "hin", "jus", "pra", "zel"};
    std::string word;
    const int syllables = 2 + random.Below(3);
    for (int i = 0; i < syllables; ++i)
        word += SYLLABLES[random.Below(16)];
    return word;
}

// Function hv_fK of a script, one of six shapes; every one takes (a, b).
inline std::string ScriptFunction(int k, CRandom& random)
{
    const std::string K = std::to_string(k);
    const std::string r1 = std::to_string(1 + random.Below(9000));
    const std::string r2 = std::to_string(1 + random.Below(9000));
    switch (k % 6)
    {
    case 0:
        return "function hv_f" + K + "(a, b) {\n  var s = " + r1 +
               ", t = a | 0, n = Math.abs(b | 0) % 64;\n  for (var i = 0; n > i; i++) {\n    s = (s * 31 + (t ^ i) + " +
               r2 + ") % 1000003;\n    t = (t * 1103515245 + 12345) % 2147483647;\n  }\n  return s;\n}\n";
    case 1:
        return "function hv_f" + K +
               "(a, b) {\n  var parts = String(a).split(''), out = [];\n  for (var i = parts.length - 1; i >= 0; "
               "i--) out.push(parts[i] + (i % 2 ? '" +
               r1 + "' : ''));\n  return out.join(b ? '-' : '') + 'k" + K + "';\n}\n";
    case 2:
        return "function hv_f" + K + "(a, b) {\n  var r = { id: 'k" + K + "', n: " + r1 + ", v: a, tags: ['" +
               Word(random) + "', '" + Word(random) + "'] };\n  if (b) r.next = { depth: (b | 0) - 1, sum: (a | 0) + " +
               r2 + " };\n  return JSON.stringify(r).length + " + std::to_string(random.Below(100)) + ";\n}\n";
    case 3:
        return "function Hv" + K + "(x) { this.x = x | 0; this.y = " + r1 + "; }\nHv" + K +
               ".prototype.step = function (d) { this.x = (this.x + d * " + r2 +
               ") % 9973; return this; };\nHv" + K + ".prototype.value = function () { return this.x * this.y; };\n" +
               "function hv_f" + K + "(a, b) {\n  var o = new Hv" + K +
               "(a);\n  for (var i = 0; Math.abs(b | 0) % 16 > i; i++) o.step(i);\n  return o.value();\n}\n";
    case 4:
        return "function hv_f" + K +
               "(a, b) {\n  return String(a).replace(/[0-9]/g, function (c) {\n    return String.fromCharCode(97 + "
               "((c.charCodeAt(0) + " +
               r1 + ") % 26));\n  }).slice(0, 8 + Math.abs(b | 0) % 8);\n}\n";
    default:
    {
        std::string words;
        for (int i = 0; i < 8; ++i)
            words += std::string(i > 0 ? ", '" : "'") + Word(random) + "'";
        return "var hv_t" + K + " = [" + words + "];\nfunction hv_f" + K + "(a, b) {\n  return hv_t" + K +
               "[Math.abs(a | 0) % 8] + ' ' + hv_t" + K + "[Math.abs(b | 0) % 8];\n}\n";
    }
    }
}

inline std::string ScriptFunctions(int first, int count, CRandom& random)
{
    std::string js;
    for (int k = first; k < first + count; ++k)
        js += ScriptFunction(k, random);
    return js;
}

// How many functions each script block defines, and the classes of the
// style sheets.
constexpr int HEAD_FUNCTIONS = 600;
constexpr int LATE_FUNCTIONS = 820; // in each of the three late blocks
constexpr int STYLE_RULES[] = {1300, 850, 650};
constexpr int ALL_STYLE_RULES = 1300 + 850 + 650;
constexpr int TOP_IMAGES = 8;
constexpr int FOOT_IMAGES = 32;
constexpr int BACKGROUND_IMAGES = 20;
constexpr int STAGE_NODES = 320;
// After the load event: a repeating timer of this many ticks, 200 ms apart.
constexpr int TIMER_TICKS = 15;

inline CParts BuildParts()
{
    CParts parts;
    CRandom random(20260101);

    // Styles: a font of the search host, backgrounds as data URIs, thousands
    // of rules.
    std::string backgrounds = "@font-face{font-family:HvSans;src:url(/heavy/asset?n=font-sans) "
                              "format(\"woff2\");font-display:swap}\n.hv-foot{font-family:HvSans,sans-serif}\n";
    for (int n = 0; n < BACKGROUND_IMAGES; ++n)
    {
        int width = 0;
        int height = 0;
        const std::string uri = DataImage(TOP_IMAGES + FOOT_IMAGES + n, width, height);
        backgrounds += ".hv-i" + std::to_string(n) + "{display:inline-block;width:" + std::to_string(width) +
                       "px;height:" + std::to_string(height) + "px;background:url(" + uri + ") no-repeat}\n";
    }
    int rule = 0;
    for (int block = 0; block < 3; ++block)
    {
        parts.styles += "<style>" + std::string(block == 1 ? backgrounds : "") +
                        StyleRules(rule, STYLE_RULES[block], random) + "</style>\n";
        rule += STYLE_RULES[block];
    }

    // Scripts: function definitions, most never called, and work while the
    // page loads and after.
    int function = 0;
    parts.headScript = "<script>\nvar hvState = window.hvState = window.hvState || {};\n" +
                       ScriptFunctions(function, HEAD_FUNCTIONS, random) +
                       "(function () {\n"
                       "  var n = 20000, a = new Array(n), seed = 12345;\n"
                       "  for (var i = 0; n > i; i++) { seed = (seed * 1103515245 + 12345) % 2147483648; "
                       "a[i] = seed % 100000; }\n"
                       "  a.sort(function (x, y) { return x - y; });\n"
                       "  var sum = 0;\n"
                       "  for (var k = 0; " +
                       std::to_string(HEAD_FUNCTIONS) +
                       " > k; k += 3) sum += String(window['hv_f' + k](a[k * 7], k)).length;\n"
                       "  var index = {};\n"
                       "  for (var j = 0; 3000 > j; j++) index['key' + j] = a[j] % 977;\n"
                       "  hvState.sum = sum;\n"
                       "  hvState.keys = Object.keys(index).length;\n"
                       "  hvState.head = true;\n"
                       "})();\n</script>\n";
    function += HEAD_FUNCTIONS;

    for (int n = 0; n < TOP_IMAGES; ++n)
        parts.topImages += DataImageElement(n);
    for (int n = 0; n < FOOT_IMAGES; ++n)
        parts.footImages += DataImageElement(TOP_IMAGES + n);
    parts.footImages += "<div class=\"hv-bg\">";
    for (int n = 0; n < BACKGROUND_IMAGES; ++n)
        parts.footImages += "<span class=\"hv-i" + std::to_string(n) + "\"></span>";
    parts.footImages += "</div>";
    parts.dataImages = TOP_IMAGES + FOOT_IMAGES + BACKGROUND_IMAGES;

    const std::string first = std::to_string(function);
    const std::string firstLate2 = std::to_string(function + LATE_FUNCTIONS);
    const std::string firstLate3 = std::to_string(function + 2 * LATE_FUNCTIONS);
    const std::string late = std::to_string(LATE_FUNCTIONS);
    // Nodes built into the page below the results, laid out at once.
    parts.lateScripts += "<script>\n" + ScriptFunctions(function, LATE_FUNCTIONS, random) +
                         "(function () {\n"
                         "  var stage = document.getElementById('heavy-stage');\n"
                         "  if (!stage) return;\n"
                         "  var frag = document.createDocumentFragment();\n"
                         "  for (var i = 0; " +
                         std::to_string(STAGE_NODES) +
                         " > i; i++) {\n"
                         "    var d = document.createElement('div');\n"
                         "    d.className = 'hv-n hv-c' + (i * 7 % " + std::to_string(ALL_STYLE_RULES) + ");\n"
                         "    var s = document.createElement('span');\n"
                         "    s.textContent = 'Item ' + i + ' ' + window['hv_f' + (" +
                         first + " + i % " + late +
                         ")](i, 4);\n"
                         "    d.appendChild(s);\n"
                         "    if (i % 8 === 0) { var b = document.createElement('span'); b.className = 'hv-i' + "
                         "(i / 8 % 20); d.appendChild(b); }\n"
                         "    frag.appendChild(d);\n"
                         "  }\n"
                         "  stage.appendChild(frag);\n"
                         "  hvState.height = stage.offsetHeight;\n"
                         "  hvState.nodes = stage.getElementsByTagName('*').length;\n"
                         "  hvState.late1 = true;\n"
                         "})();\n</script>\n";
    function += LATE_FUNCTIONS;
    // Data through JSON, a sort and a regular expression.
    parts.lateScripts += "<script>\n" + ScriptFunctions(function, LATE_FUNCTIONS, random) +
                         "(function () {\n"
                         "  var rows = [];\n"
                         "  for (var i = 0; 2000 > i; i++) rows.push({ id: i, name: 'row' + i, score: "
                         "window['hv_f' + (" +
                         firstLate2 + " + i % " + late +
                         ")](i, 5) });\n"
                         "  var text = JSON.stringify(rows);\n"
                         "  var back = JSON.parse(text);\n"
                         // Compared as code units, not by the locale's collation, so
                         // that the work is the same everywhere.
                         "  back.sort(function (x, y) { var p = String(x.score), q = String(y.score); "
                         "return p === q ? x.id - y.id : (p > q ? 1 : -1); });\n"
                         "  var re = /row(\\d+)/g, m, count = 0;\n"
                         "  while ((m = re.exec(text)) !== null) count++;\n"
                         "  hvState.rows = back.length;\n"
                         "  hvState.matches = count;\n"
                         "  hvState.late2 = true;\n"
                         "})();\n</script>\n";
    function += LATE_FUNCTIONS;
    // After the load event: the ping, requests to failing hosts, a timeout,
    // animation frames and a repeating timer of a few seconds.
    parts.lateScripts +=
        "<script>\n" + ScriptFunctions(function, LATE_FUNCTIONS, random) +
        "(function () {\n"
        "  function quiet(p) { if (p && p.catch) p.catch(function () {}); }\n"
        "  function touch(count, tick) {\n"
        "    var nodes = document.querySelectorAll('#heavy-stage .hv-n');\n"
        "    for (var i = 0; count > i && nodes.length > i; i++) {\n"
        "      var node = nodes[(i * 13 + tick) % nodes.length];\n"
        "      node.firstChild.textContent = 'Item ' + i + ' ' + window['hv_f' + (" +
        firstLate3 + " + (i + tick) % " + late +
        ")](tick, i);\n"
        "      node.style.opacity = String(0.8 + (i + tick) % 20 / 100);\n"
        "    }\n"
        "  }\n"
        "  window.addEventListener('load', function () {\n"
        "    var config = window.hvConfig || {};\n"
        "    hvState.load = true;\n"
        "    try { hvState.beacon = navigator.sendBeacon('/gen_204?atyp=i&ct=load&ei=' + config.ei, 'load'); } "
        "catch (e) {}\n"
        "    try { quiet(fetch(config.refused, { mode: 'no-cors' })); quiet(fetch(config.slow, { mode: 'no-cors' })); "
        "} catch (e) {}\n"
        "    setTimeout(function () { touch(60, 1); hvState.timeout = true; }, 50);\n"
        "    var frames = 0;\n"
        "    function frame() {\n"
        "      frames++;\n"
        "      touch(4, frames);\n"
        "      hvState.frames = frames;\n"
        "      if (60 > frames) requestAnimationFrame(frame);\n"
        "    }\n"
        "    requestAnimationFrame(frame);\n"
        "    var ticks = 0;\n"
        "    var timer = setInterval(function () {\n"
        "      ticks++;\n"
        "      touch(20, ticks);\n"
        "      hvState.ticks = ticks;\n"
        "      if (ticks >= " +
        std::to_string(TIMER_TICKS) +
        ") clearInterval(timer);\n"
        "    }, 200);\n"
        "  });\n"
        "  hvState.late3 = true;\n"
        "})();\n</script>\n";
    return parts;
}

inline const CParts& Parts()
{
    static const CParts parts = BuildParts();
    return parts;
}

// The bytes of /heavy/asset?n=NAME: "logo" and "thumb-..." PNG images, a
// "script-..." script, a "font-..." file that is no valid font (the page
// falls back to its next font). Shared assets (all but thumbnails) may be
// kept by the browser. False for any other name.
inline bool Asset(const std::string& name, std::string& body, std::string& contentType, bool& shared)
{
    if (name.empty() || name.size() > 64 ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
        return false;
    const std::uint64_t seed = Fnv1a(name);
    shared = name.compare(0, 6, "thumb-") != 0;
    if (name == "logo")
    {
        body = Png(160, 64, true, seed);
        contentType = "image/png";
    }
    else if (!shared)
    {
        body = Png(92, 92, false, seed);
        contentType = "image/png";
    }
    else if (name.compare(0, 7, "script-") == 0)
    {
        CRandom random(seed);
        body = "var hvState = window.hvState = window.hvState || {};\n" + ScriptFunctions(5000, 240, random) +
               "hvState.asset = String(hv_f5000(7, 9)).length > 0;\n";
        contentType = "text/javascript";
    }
    else if (name.compare(0, 5, "font-") == 0)
    {
        CRandom random(seed);
        body = "wOF2";
        while (body.size() < 24 * 1024)
            body += static_cast<char>(random.Below(256));
        contentType = "font/woff2";
    }
    else
        return false;
    return true;
}
} // namespace serp_heavy
