/*
 * Builds an HTML page as one growing string, beside a stack of the names of the elements still
 * open. Begin writes a start tag up to its closing bracket, so that Open and Empty can each end it
 * in their own way, and Close pops the stack to learn which end tag to write. Text and attribute
 * values pass through Escaped, names through a check that throws, and a style sheet goes in raw
 * after a check of its own. Finish comes last, because it moves the string out.
 */
#include "Markup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace {

bool PlainName(std::string_view name)
{
    // Lower-case words with hyphens, and SVG's camel-case attributes
    // (viewBox); a colon for xmlns:xlink and the like.
    return !name.empty() && (name.front() >= 'a' && name.front() <= 'z')
        && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                   || c == ':';
           });
}

} // namespace

Markup::Markup(std::string_view language)
{
    Out = "<!DOCTYPE html>\n";
    Open("html", {{"lang", std::string(language)}});
}

void Markup::Name(std::string_view name) const
{
    if (!PlainName(name))
        throw std::invalid_argument("not a name of markup: " + std::string(name));
}

void Markup::Begin(std::string_view name, Attributes attributes)
{
    Name(name);
    Out += '<';
    Out += name;
    for (const Attribute& attribute : attributes) {
        Name(attribute.first);
        Out += ' ';
        Out += attribute.first;
        Out += "=\"";
        Out += Escaped(attribute.second);
        Out += '"';
    }
}

Markup& Markup::Open(std::string_view name, Attributes attributes)
{
    Begin(name, attributes);
    Out += '>';
    Opened.emplace_back(name);
    if (name == "svg")
        ++SvgDepth;
    return *this;
}

Markup& Markup::Close()
{
    if (Opened.empty())
        throw std::logic_error("no element is open");
    // Moved out before pop_back destroys the string on the stack: the name is still needed for the
    // end tag and for the look into Blocks.
    const std::string name = std::move(Opened.back());
    Opened.pop_back();
    if (name == "svg")
        --SvgDepth;
    Out += "</" + name + ">";
    // A line after each block keeps the page readable as text; after an
    // inline element it would be a space on the page.
    static constexpr std::string_view Blocks[] = {"html",  "head",  "body",  "header", "main", "footer", "section",
                                                  "h1",    "h2",    "h3",    "p",      "pre",  "figure", "figcaption",
                                                  "table", "thead", "tbody", "tr",     "ul",   "ol",     "li",
                                                  "dl",    "div",   "style", "title",  "svg",  "g",      "desc"};
    if (std::find(std::begin(Blocks), std::end(Blocks), name) != std::end(Blocks))
        Out += '\n';
    return *this;
}

Markup& Markup::Element(std::string_view name, Attributes attributes, std::string_view text)
{
    Open(name, attributes);
    Text(text);
    return Close();
}

Markup& Markup::Empty(std::string_view name, Attributes attributes)
{
    Begin(name, attributes);
    // Nothing goes on the stack in either form, so an element written here must not be followed by
    // a Close of its own.
    Out += SvgDepth > 0 ? "/>" : ">";
    return *this;
}

Markup& Markup::Text(std::string_view text)
{
    Out += Escaped(text);
    return *this;
}

Markup& Markup::StyleSheet(std::string_view css)
{
    // Inside style nothing is escaped: the text must not end the element.
    std::string lower(css);
    // Lowered by ASCII ranges alone, so that </STYLE is found too, whatever the locale; the css
    // written below keeps its own case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (lower.find("</style") != std::string::npos || lower.find("<!--") != std::string::npos)
        throw std::invalid_argument("a style sheet that would end its element");
    Open("style");
    Out += css;
    return Close();
}

std::string Markup::Finish()
{
    // Only the constructor's html may still be open here. With html and body open the size is 2,
    // and the exception names body, the innermost.
    if (Opened.size() > 1 || (Opened.size() == 1 && Opened.front() != "html"))
        throw std::logic_error("element " + Opened.back() + " is still open");
    if (!Opened.empty())
        Close();
    return std::move(Out);
}

std::string Markup::Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Decimal(double value, int decimals)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("not a number to print");
    // A large double in fixed notation can need over 300 digits. When 64 characters do not hold
    // it, to_chars reports an error instead of writing past the end, and that becomes the second
    // exception.
    char text[64];
    const std::to_chars_result result =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        throw std::invalid_argument("a number too long to print");
    std::string out(text, result.ptr);
    // A small negative number can round to nothing but zeros: -0.004 with two decimals gives
    // "-0.00", which becomes "0.00". In "-0.01" the search finds the 1, and the sign stays.
    if (out.find_first_not_of("-0.") == std::string::npos && out.front() == '-')
        out.erase(0, 1);
    return out;
}
