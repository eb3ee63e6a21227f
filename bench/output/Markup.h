#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTML with inline SVG, written element by element. Every text and attribute
// value is escaped on its way in, and every element opened is closed, so a
// routine's name or a command line can never become markup. Names of
// elements and attributes are the program's own words: one that is not a
// plain name is refused, as is a style sheet that could end its element.
class Markup {
public:
    using Attribute = std::pair<std::string_view, std::string>;
    using Attributes = std::initializer_list<Attribute>;

    // <!DOCTYPE html>, then the element html in language.
    explicit Markup(std::string_view language);

    // <name attributes>; later content goes inside it, until Close.
    Markup& Open(std::string_view name, Attributes attributes = {});
    // Ends the element opened last.
    Markup& Close();
    // <name attributes>text</name>.
    Markup& Element(std::string_view name, Attributes attributes, std::string_view text);
    Markup& Element(std::string_view name, std::string_view text) { return Element(name, {}, text); }
    // An element without content: <name attributes> for HTML's void elements
    // (meta, br), <name attributes/> inside SVG.
    Markup& Empty(std::string_view name, Attributes attributes = {});
    Markup& Text(std::string_view text);
    // A style element holding css as it is.
    Markup& StyleSheet(std::string_view css);

    // The document, every element closed. Throws std::logic_error when one is
    // still open.
    std::string Finish();

    // text with &, <, >, " and ' as character references.
    static std::string Escaped(std::string_view text);

private:
    void Name(std::string_view name) const;
    void Begin(std::string_view name, Attributes attributes);

    std::string Out;
    std::vector<std::string> Opened;
    int SvgDepth = 0; // how many of the open elements are svg
};

// A number for a page: fixed-point with decimals digits, without the
// locale's separators, "-0" written "0".
std::string Decimal(double value, int decimals);
