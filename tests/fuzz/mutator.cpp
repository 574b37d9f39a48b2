/*
 * Turns stored panel texts into damaged ones: Next copies one text as a list of lines, applies a
 * few edits in place and joins the lines again. Edit draws the kind of change and either
 * rearranges lines itself or hands the list to ReplaceNumber, ReplaceWord or ChangeByte, which
 * alter a single line. Every choice draws from the one generator rng_, so the seed, the corpus
 * order, the table sizes and the order of draws together fix the sequence. Changing one of them
 * can change the inputs that a known seed gives.
 */
#include "mutator.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// Kept as text so that a value too large for 64 bits, or a form such as nan, can stand where a
// file had plain digits.
const char* const kNumbers[] = {
    "0", "-1", "1", "2", "12", "13", "32", "33", "255", "256", "4096", "4097", "8193", "65536",
    "16777215", "16777216", "2147483647", "-2147483648", "1000000000", "99999999999999999999",
    "1e308", "nan", "-0", "0x10", ""};

const char* const kWords[] = {
    "brush", "color", "colorrole", "gradient", "gradientstop", "url", "string", "pixmap",
    "iconset", "palette", "active", "SolidPattern", "LinearGradientPattern", "TexturePattern",
    "NoBrush", "QGridLayout", "QFormLayout", "QHBoxLayout", "QNoSuchLayout", "QWidget", "QLabel",
    "QTableWidget", "PwNumeric", "PwRealNumeric", "PwTimer", "PwChooser", "PwLed", "PwSwitch",
    "geometry", "minimumSize", "maximumSize", "decimals", "digits", "displayIntegerBase", "row",
    "column", "rowspan", "colspan", "widget", "layout", "item", "spacer", "property", "number",
    "double", "enum", "set", "font", "pointsize", "controlId", "callback", "panelCallback",
    "interval", "timerEnabled", "Quit", "Selected", "Read", "ChangeMode", "valueType", "uint8",
    "styleSheet", "toolTip", "whatsThis", "text", "textFormat", "Qt::RichText", "Qt::MarkdownText",
    "&lt;img", "&lt;table&gt;", "&lt;span&gt;", "url(", "@import", "opacity", "font-size"};

// An entry goes in as one line wherever the draw falls, and some, such as a lone closing tag, are
// unbalanced in themselves. Adjacent literals join, so only the commas separate entries.
const char* const kFragments[] = {
    "<property name=\"palette\"><palette><active><colorrole role=\"Window\"><brush "
    "brushstyle=\"SolidPattern\"/></colorrole></active></palette></property>",
    "<property name=\"palette\"><palette><active><colorrole role=\"Base\"/></active></palette>"
    "</property>",
    "<property name=\"palette\"><palette><active><colorrole role=\"Base\"><brush "
    "brushstyle=\"RadialGradientPattern\"><gradient type=\"RadialGradient\"><gradientstop "
    "position=\"0.5\"/></gradient></brush></colorrole></active></palette></property>",
    "<property name=\"link\" stdset=\"0\"><url/></property>",
    "<widget class=\"QWidget\" name=\"inner\"><layout class=\"QNoSuchLayout\" name=\"odd\"/></widget>",
    "<item row=\"0\" column=\"0\"><widget class=\"QLabel\" name=\"again\"/></item>",
    "<item row=\"1000000000\" column=\"0\" rowspan=\"1000000000\"><widget class=\"QLabel\" "
    "name=\"far\"/></item>",
    "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>2147483647</width><height>"
    "2147483647</height></rect></property>",
    "<property name=\"decimals\"><number>1000000000</number></property>",
    "<property name=\"digits\" stdset=\"0\"><number>1000000000</number></property>",
    "<property name=\"pixmap\"><pixmap>/dev/zero</pixmap></property>",
    "<property name=\"minimumSize\"><size><width>4096</width><height>4096</height></size></property>",
    "<property name=\"font\"><font><pointsize>200</pointsize></font></property>",
    "<!DOCTYPE ui [<!ENTITY a \"aaaaaaaaaaaaaaaa\">]>",
    "<property name=\"text\"><string>&lt;img src=\"/dev/zero\"&gt;</string></property>",
    "<property name=\"text\"><string>&lt;html&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;&lt;table&gt;&lt;tr&gt;"
    "&lt;td&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;x</string></property>",
    "<property name=\"toolTip\"><string>&lt;b&gt;x&lt;/b&gt;&lt;img src=/dev/zero&gt;</string></property>",
    "<property name=\"textFormat\"><enum>Qt::RichText</enum></property>",
    "<property name=\"styleSheet\"><string>QLabel { background: url(/dev/zero) }</string></property>",
    "<property name=\"styleSheet\"><string>font-size: 201pt; opacity: 0; max-height: 0</string>"
    "</property>",
    "&lt;p style=&quot;background-image:url(/dev/zero)&quot;&gt;", "&lt;td rowspan=5 colspan=5&gt;",
    "<![CDATA[<widget>]]>", "&amp;&lt;&#0;&#x110000;", "\xff\xfe\x00", "</widget>", "</item>"};

// Each piece keeps its newline, so joining the pieces gives the text back byte for byte: "a\nb"
// becomes "a\n" and "b". An empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // The last line may lack a newline; npos + 1 would wrap to 0 and send the loop back to the
        // start.
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, stop - at));
        at = stop;
    }
    return lines;
}

}  // namespace

// The corpus needs at least one text, because Next draws an index into it and Pick has no valid
// range for 0.
Mutator::Mutator(unsigned long long seed, std::vector<std::string> corpus) : rng_(seed) {
    for (const std::string& text : corpus) corpus_.push_back(Lines(text));
}

std::string Mutator::Next() {
    std::vector<std::string> lines = corpus_[Pick(corpus_.size())];
    const std::size_t edits = 1 + Pick(3);
    // Edit needs a line to pick, and an earlier edit may have removed the last one.
    for (std::size_t i = 0; i < edits && !lines.empty(); ++i) Edit(&lines);
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
}

// Both positions are drawn before the kind of edit, even where one goes unused. An insertion at b
// lands before an existing line, never after the last.
void Mutator::Edit(std::vector<std::string>* lines) {
    const std::size_t n = lines->size();
    const std::size_t a = Pick(n);
    const std::size_t b = Pick(n);
    // The draw is 0 to 12: numbers change in 4 of 13 edits, words in 2, and default stands for 12
    // alone.
    switch (Pick(13)) {
    case 0: case 1: case 2: case 3: ReplaceNumber(lines); break;
    case 4: lines->erase(lines->begin() + a); break;
    case 5: lines->insert(lines->begin() + b, (*lines)[a]); break;
    case 6: std::swap((*lines)[a], (*lines)[b]); break;
    case 7: {
        const auto& other = corpus_[Pick(corpus_.size())];
        lines->insert(lines->begin() + b, other[Pick(other.size())]);
        break;
    }
    case 8:
        lines->insert(lines->begin() + b,
                      std::string(kFragments[Pick(std::size(kFragments))]) + "\n");
        break;
    case 9: case 10: ReplaceWord(lines); break;
    case 11: ChangeByte(lines); break;
    default: {
        // A block of lines doubled elsewhere, or the file cut short.
        const std::size_t len = 1 + Pick(std::min<std::size_t>(n - a, 40));
        if (Pick(4) == 0) {
            lines->resize(a);
        } else {
            // Copied out first, because a vector's insert must not be given a range of its own
            // elements.
            std::vector<std::string> block(lines->begin() + a, lines->begin() + a + len);
            lines->insert(lines->begin() + b, block.begin(), block.end());
        }
    }
    }
}

// Replaces only the first run of digits in a line, so in row="0" column="1" the row changes. A
// minus sign before the digits stays. After 20 lines without a digit the file is left as it was.
void Mutator::ReplaceNumber(std::vector<std::string>* lines) {
    for (int tries = 0; tries < 20; ++tries) {
        std::string& line = (*lines)[Pick(lines->size())];
        std::size_t at = line.find_first_of("0123456789");
        if (at == std::string::npos) continue;
        std::size_t end = line.find_first_not_of("0123456789", at);
        if (end == std::string::npos) end = line.size();
        line.replace(at, end - at, kNumbers[Pick(std::size(kNumbers))]);
        return;
    }
}

// A name or value between quotes or between tags becomes a word of the panel vocabulary.
void Mutator::ReplaceWord(std::vector<std::string>* lines) {
    for (int tries = 0; tries < 20; ++tries) {
        std::string& line = (*lines)[Pick(lines->size())];
        std::vector<std::size_t> starts;
        // Written as i + 1 < size because size() - 1 would wrap on an empty line, which ChangeByte
        // can leave behind.
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            if ((line[i] == '"' || line[i] == '>' || line[i] == '<' || line[i] == '/') &&
                std::isalpha(static_cast<unsigned char>(line[i + 1]))) {
                // In <enum>Qt::RichText</enum> the starts are 1, 6 and 20: both tag names and the
                // value. Opening and closing tags are thus changed separately, which can leave
                // them unmatched.
                starts.push_back(i + 1);
            }
        }
        if (starts.empty()) continue;
        const std::size_t at = starts[Pick(starts.size())];
        std::size_t end = at;
        // Colons and underscores count as part of the word, so Qt::RichText is replaced whole.
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) ||
                                     line[end] == ':' || line[end] == '_')) {
            ++end;
        }
        line.replace(at, end - at, kWords[Pick(std::size(kWords))]);
        return;
    }
}

// Erasing or altering the final newline makes this line run into the next when Next joins them;
// the list itself is not split again.
void Mutator::ChangeByte(std::vector<std::string>* lines) {
    std::string& line = (*lines)[Pick(lines->size())];
    if (line.empty()) return;
    const std::size_t at = Pick(line.size());
    switch (Pick(3)) {
    case 0: line[at] = static_cast<char>(line[at] ^ (1 << Pick(8))); break;
    case 1: line.insert(at, 1, static_cast<char>(Pick(256))); break;
    default: line.erase(at, 1); break;
    }
}
