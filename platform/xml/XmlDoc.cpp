/*
 * Wraps pugixml as a small DOM whose handles are raw node pointers into the tree that TXmlDocument
 * owns through FDoc. Parse loads bytes into a fresh pugixml document and refuses NUL references,
 * DOCTYPE nodes, a second root, too deep nesting, names that are not UTF-8 and repeated
 * attributes. It then rewrites texts to what the writer would emit, and only after that swaps the
 * new tree in, so a failed load leaves the old one. Every text stored through TXmlNode passes
 * through ToXmlUtf8 and every new name through CheckedName. SaveToBytes walks the tree without
 * recursion, escaping again on the way out.
 */
#include "platform/xml/XmlDoc.h"
#include "platform/rtl/SafeSave.h"
#include <pugixml.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

X_REGISTER_CLASS(TXmlDocument)

namespace {

// The parser keeps DOCTYPE nodes only so that Parse can refuse them; it
// never reads a DTD. Whitespace-only text survives when it is an element's
// only content, so "<p> </p>" keeps its blank while indentation is dropped.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;

// A null pointer gives pugixml's empty node, whose queries return empty names, values and nodes,
// so the read methods below need no null check of their own.
pugi::xml_node Wrap(pugi::xml_node_struct* Node)
{
    return pugi::xml_node(Node);
}

// Each argument replaces the next "%s" in turn, and the search resumes after the inserted text, so
// a "%s" inside an argument stays as it is; arguments beyond the last "%s" are ignored. Example:
// "Cannot open %s: %s" with {"a.xml", "No such file"} gives "Cannot open a.xml: No such file".
String Substitute(const char16_t* Pattern, std::initializer_list<String> Args)
{
    String Out = Pattern;
    size_t Pos = 0;
    for (const String& Arg : Args) {
        Pos = Out.find(u"%s", Pos);
        if (Pos == String::npos)
            break;
        Out.replace(Pos, 2, Arg);
        Pos += Arg.size();
    }
    return Out;
}

String ErrnoText(int Code)
{
    return UTF8ToString(std::strerror(Code));
}

// Drops what XML 1.0 cannot hold at all: control characters other than
// tab, LF and CR, lone surrogates, U+FFFE and U+FFFF.
String CleanText(StringView Text)
{
    String Out;
    Out.reserve(Text.size());
    // A high surrogate followed by a low one is copied as a pair; a surrogate in any other
    // position falls through to the Bad test and is dropped. Example: "A", U+0001, "B" becomes
    // "AB".
    for (size_t I = 0; I < Text.size(); ++I) {
        Char C = Text[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
            Out.push_back(C);
            Out.push_back(Text[++I]);
            continue;
        }
        bool Bad = (C < 0x20 && C != 0x09 && C != 0x0A && C != 0x0D) || (C >= 0xD800 && C <= 0xDFFF) || C == 0xFFFE ||
            C == 0xFFFF;
        if (!Bad)
            Out.push_back(C);
    }
    return Out;
}

UTF8String ToXmlUtf8(StringView Text)
{
    // Cleaning first means the UTF-8 conversion never meets a lone surrogate.
    return StringToUTF8(CleanText(Text));
}

UTF8String CheckedName(StringView Name)
{
    // The check throws before any caller has changed the tree.
    if (!IsXmlName(Name))
        throw EXmlError(u"\"" + String(Name) + u"\" is not a valid XML name");
    return StringToUTF8(Name);
}

bool IsNameStart(char32_t C)
{
    // The NameStartChar ranges of XML 1.0; IsNameChar adds the characters allowed only after the
    // first.
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == ':' || (C >= 0xC0 && C <= 0xD6) ||
        (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) || (C >= 0x370 && C <= 0x37D) ||
        (C >= 0x37F && C <= 0x1FFF) || (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
        (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) || (C >= 0xF900 && C <= 0xFDCF) ||
        (C >= 0xFDF0 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameChar(char32_t C)
{
    return IsNameStart(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7 ||
        (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

// --- writer ---------------------------------------------------------------

// Stored texts may come from a loaded document, so they are cleaned again
// on the way out; CR and the attribute whitespace become references so
// that a reader's line-end and attribute normalisation keep them.
void AppendEscaped(std::string& Out, const char* Raw, bool InAttribute)
{
    // Working byte by byte is sound because every byte of a multi-byte UTF-8 sequence is 0x80 or
    // above and matches no case here. Example: the attribute value a"b, a newline, then c is
    // written as a&quot;b&#10;c.
    for (char C : ToXmlUtf8(UTF8ToString(Raw))) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '\r': Out += "&#13;"; break;
        case '"': Out += InAttribute ? "&quot;" : "\""; break;
        case '\n': Out += InAttribute ? "&#10;" : "\n"; break;
        case '\t': Out += InAttribute ? "&#9;" : "\t"; break;
        default: Out += C;
        }
    }
}

// A CDATA section can hold neither "]]>" nor a CR that survives reading:
// both are written between sections.
void AppendCData(std::string& Out, const char* Raw)
{
    UTF8String Text = ToXmlUtf8(UTF8ToString(Raw));
    Out += "<![CDATA[";
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\r')
            Out += "]]>&#13;<![CDATA[";
        else if (Text.compare(I, 3, "]]>") == 0) {
            // "]]" stays in the open section, the section is closed, and ">" starts the next one,
            // so "a]]>b" is written as <![CDATA[a]]]]><![CDATA[>b]]> and reads back as "a]]>b".
            // Adding 2 here and 1 in the loop skips the whole "]]>".
            Out += "]]]]><![CDATA[>";
            I += 2;
        } else
            Out += Text[I];
    }
    Out += "]]>";
}

void AppendName(std::string& Out, const char* Raw)
{
    Out += StringToUTF8(UTF8ToString(Raw));
}

bool HoldsText(pugi::xml_node Node)
{
    for (pugi::xml_node C = Node.first_child(); C; C = C.next_sibling())
        if (C.type() == pugi::node_pcdata || C.type() == pugi::node_cdata)
            return true;
    return false;
}

// Iterative, so that no nesting depth can exhaust the stack.
void WriteTree(std::string& Out, pugi::xml_node Root, bool Indented)
{
    // Depth counts levels below Root. While InlineFrom holds a depth, no indentation or line ends
    // are written, so text content keeps exactly its own whitespace. Example, indented: a holding
    // b holding "x" gives "<a>", a line end, two spaces, "<b>x</b>", a line end, "</a>" and a line
    // end.
    Integer Depth = 0;
    Integer InlineFrom = -1; // the element whose content stays on one line
    auto Pretty = [&] { return Indented && InlineFrom < 0; };
    auto Close = [&](pugi::xml_node Node) {
        // Own is true only when closing the element that started the inline run; its line end is
        // written after the tag, and pretty output resumes.
        bool Own = InlineFrom == Depth;
        if (Pretty())
            Out.append(size_t(2 * Depth), ' ');
        Out += "</";
        AppendName(Out, Node.name());
        Out += '>';
        if (Own) {
            InlineFrom = -1;
            if (Indented)
                Out += '\n';
        } else if (Pretty())
            Out += '\n';
    };

    pugi::xml_node Node = Root;
    for (;;) {
        bool Descend = false;
        switch (Node.type()) {
        case pugi::node_element:
            if (Pretty())
                Out.append(size_t(2 * Depth), ' ');
            Out += '<';
            AppendName(Out, Node.name());
            for (pugi::xml_attribute A = Node.first_attribute(); A; A = A.next_attribute()) {
                Out += ' ';
                AppendName(Out, A.name());
                Out += "=\"";
                AppendEscaped(Out, A.value(), true);
                Out += '"';
            }
            if (!Node.first_child()) {
                Out += "/>";
                if (Pretty())
                    Out += '\n';
            } else {
                Out += '>';
                if (Pretty()) {
                    if (HoldsText(Node))
                        InlineFrom = Depth;
                    else
                        Out += '\n';
                }
                Descend = true;
            }
            break;
        case pugi::node_pcdata: AppendEscaped(Out, Node.value(), false); break;
        case pugi::node_cdata: AppendCData(Out, Node.value()); break;
        default: break;
        }
        if (Descend) {
            Node = Node.first_child();
            ++Depth;
            continue;
        }
        // Climbing back to Depth 0 means Root has been closed, so Root's siblings are never
        // written; a Root with no children returns here right after "/>".
        for (;;) {
            if (Depth == 0)
                return;
            if (pugi::xml_node Next = Node.next_sibling()) {
                Node = Next;
                break;
            }
            Node = Node.parent();
            --Depth;
            Close(Node);
        }
    }
}

// --- reader checks ----------------------------------------------------------

// A name the writer would put back other than it was read (bytes that are
// not UTF-8 become U+FFFD) would no longer be that name: two such names of
// one element would even become one repeated attribute.
bool IsUtf8Name(const char* Raw)
{
    // Example: a name holding the byte 0xFF comes back as the UTF-8 of U+FFFD, so the comparison
    // fails.
    return StringToUTF8(UTF8ToString(Raw)) == Raw;
}

const char* NonUtf8Name(pugi::xml_node Node)
{
    if (!IsUtf8Name(Node.name()))
        return Node.name();
    for (pugi::xml_attribute A = Node.first_attribute(); A; A = A.next_attribute())
        if (!IsUtf8Name(A.name()))
            return A.name();
    return nullptr;
}

// Up to 16 attributes are compared pair by pair; more go through a hash set of views into
// pugixml's own name strings. Name is set only when true is returned.
bool HasRepeatedAttribute(pugi::xml_node Node, const char** Name)
{
    size_t Count = 0;
    for (pugi::xml_attribute A = Node.first_attribute(); A; A = A.next_attribute())
        ++Count;
    if (Count < 2)
        return false;
    if (Count <= 16) {
        for (pugi::xml_attribute A = Node.first_attribute(); A; A = A.next_attribute())
            for (pugi::xml_attribute B = A.next_attribute(); B; B = B.next_attribute())
                if (std::strcmp(A.name(), B.name()) == 0) {
                    *Name = A.name();
                    return true;
                }
        return false;
    }
    std::unordered_set<std::string_view> Seen;
    for (pugi::xml_attribute A = Node.first_attribute(); A; A = A.next_attribute())
        if (!Seen.insert(A.name()).second) {
            *Name = A.name();
            return true;
        }
    return false;
}

// Texts holding what XML cannot (control characters, bytes that are not
// UTF-8) hold what the writer makes of them, and a text left empty, or
// left blank beside other nodes (which a reader drops), goes: the document
// loaded is the one saving it gives back.
void KeepWhatIsWritten(const std::vector<pugi::xml_node>& Texts)
{
    // Empty texts are removed in the first pass, before blank texts are judged by their siblings,
    // so a blank text that an empty neighbour leaves as an only child is kept, as a reader would
    // keep it. CDATA values are cleaned but never removed.
    std::vector<pugi::xml_node> Blank;
    for (pugi::xml_node Text : Texts) {
        const UTF8String Clean = ToXmlUtf8(UTF8ToString(Text.value()));
        Text.set_value(Clean.c_str());
        if (Text.type() != pugi::node_pcdata)
            continue;
        if (Clean.empty())
            Text.parent().remove_child(Text);
        else if (Clean.find_first_not_of(" \t\r\n") == UTF8String::npos)
            Blank.push_back(Text);
    }
    for (pugi::xml_node Text : Blank)
        if (Text.previous_sibling() || Text.next_sibling())
            Text.parent().remove_child(Text);
}


// pugixml turns a reference to NUL ("&#0;", "&#x00;") into the end of its
// text, so the rest of that text or attribute would be lost without a word.
// XML does not allow the reference at all: the document is refused. Bytes
// are read in the code units of the encoding the parser found; what lies
// in a CDATA section, a comment or a processing instruction is no reference.
std::ptrdiff_t NulReference(std::string_view Bytes, pugi::xml_encoding Encoding)
{
    size_t Width = 1;
    bool BigEndian = false;
    switch (Encoding) {
    case pugi::encoding_utf16_le: Width = 2; break;
    case pugi::encoding_utf16_be: Width = 2, BigEndian = true; break;
    case pugi::encoding_utf32_le: Width = 4; break;
    case pugi::encoding_utf32_be: Width = 4, BigEndian = true; break;
    default: break;
    }
    const size_t Count = Bytes.size() / Width;
    // The code unit at I, or 0 past the end.
    auto At = [&](size_t I) -> char32_t {
        if (I >= Count)
            return 0;
        char32_t C = 0;
        for (size_t B = 0; B < Width; ++B) {
            const auto Byte = char32_t(static_cast<unsigned char>(Bytes[I * Width + (BigEndian ? B : Width - 1 - B)]));
            C = (C << 8) | Byte;
        }
        return C;
    };
    auto Starts = [&](size_t I, std::string_view Text) {
        for (size_t K = 0; K < Text.size(); ++K)
            if (At(I + K) != char32_t(Text[K]))
                return false;
        return true;
    };
    auto SkipPast = [&](size_t I, std::string_view End) {
        while (I < Count && !Starts(I, End))
            ++I;
        // An unterminated section yields a position past Count, which ends the scan.
        return I + End.size();
    };
    size_t I = 0;
    while (I < Count) {
        if (At(I) == '<') {
            if (Starts(I, "<![CDATA["))
                I = SkipPast(I + 9, "]]>");
            else if (Starts(I, "<!--"))
                I = SkipPast(I + 4, "-->");
            else if (Starts(I, "<?"))
                I = SkipPast(I + 2, "?>");
            else
                ++I;
            continue;
        }
        if (At(I) == '&' && At(I + 1) == '#') {
            // At least one zero and then ";" is required, so "&#x00;" and "&#0;" are refused,
            // while "&#10;" (no leading zero) and "&#0010;" (a digit after the zeros) scan on from
            // K.
            size_t K = I + 2 + (At(I + 2) == 'x' ? 1 : 0);
            const size_t Digits = K;
            while (At(K) == '0')
                ++K;
            if (K > Digits && At(K) == ';')
                return std::ptrdiff_t(I * Width);
            I = K;
            continue;
        }
        ++I;
    }
    return -1;
}
}

bool IsXmlName(StringView Name)
{
    // The empty name and any lone surrogate are refused; a surrogate pair is judged as the one
    // code point it encodes.
    if (Name.empty())
        return false;
    for (size_t I = 0; I < Name.size(); ++I) {
        char32_t C = Name[I];
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Name.size() && Name[I + 1] >= 0xDC00 && Name[I + 1] <= 0xDFFF)
            C = 0x10000 + ((C - 0xD800) << 10) + (Name[++I] - 0xDC00);
        else if (C >= 0xD800 && C <= 0xDFFF)
            return false;
        if (!(I == 0 ? IsNameStart(C) : IsNameChar(C)))
            return false;
    }
    return true;
}

// --- TXmlNode -----------------------------------------------------------------

TXmlNodeType TXmlNode::NodeType() const
{
    // Null nodes and pugixml's other node kinds (document, declaration, comment and the rest) all
    // map to None.
    switch (Wrap(FNode).type()) {
    case pugi::node_element: return TXmlNodeType::Element;
    case pugi::node_pcdata: return TXmlNodeType::Text;
    case pugi::node_cdata: return TXmlNodeType::CData;
    default: return TXmlNodeType::None;
    }
}

void TXmlNode::CheckElement() const
{
    if (NodeType() != TXmlNodeType::Element)
        throw EInvalidOperation(u"The XML node is not an element");
}

String TXmlNode::NodeName() const
{
    return UTF8ToString(Wrap(FNode).name());
}

bool TXmlNode::HasAttribute(StringView Name) const
{
    return bool(Wrap(FNode).attribute(StringToUTF8(Name).c_str()));
}

String TXmlNode::GetAttribute(StringView Name) const
{
    return UTF8ToString(Wrap(FNode).attribute(StringToUTF8(Name).c_str()).value());
}

// Both checks throw before any change. An existing attribute of that name keeps its place and gets
// the new value, so no duplicate is ever made.
void TXmlNode::SetAttribute(StringView Name, StringView Value)
{
    CheckElement();
    UTF8String Key = CheckedName(Name);
    pugi::xml_node Node = Wrap(FNode);
    pugi::xml_attribute A = Node.attribute(Key.c_str());
    if (!A)
        A = Node.append_attribute(Key.c_str());
    A.set_value(ToXmlUtf8(Value).c_str());
}

bool TXmlNode::RemoveAttribute(StringView Name)
{
    // pugixml's result is returned unchanged: false when the attribute is absent.
    return Wrap(FNode).remove_attribute(StringToUTF8(Name).c_str());
}

Integer TXmlNode::ChildCount() const
{
    Integer Count = 0;
    for (pugi::xml_node C = Wrap(FNode).first_child(); C; C = C.next_sibling())
        ++Count;
    return Count;
}

// A linear walk; a negative or too large index falls through to EListError, whose message has its
// "%d" replaced by the index.
TXmlNode TXmlNode::Child(Integer Index) const
{
    if (Index >= 0) {
        Integer I = 0;
        for (pugi::xml_node C = Wrap(FNode).first_child(); C; C = C.next_sibling(), ++I)
            if (I == Index)
                return TXmlNode(C.internal_object());
    }
    String Message = RtlText::ListIndexError;
    Message.replace(Message.find(u"%d"), 2, UTF8ToString(std::to_string(Index)));
    throw EListError(Message);
}

TXmlNode TXmlNode::FirstChild() const
{
    return TXmlNode(Wrap(FNode).first_child().internal_object());
}
TXmlNode TXmlNode::NextSibling() const
{
    return TXmlNode(Wrap(FNode).next_sibling().internal_object());
}

TXmlNode TXmlNode::Parent() const
{
    pugi::xml_node P = Wrap(FNode).parent();
    // Above the root element lies pugixml's document node, which is not an element, so the root's
    // Parent is null.
    return P.type() == pugi::node_element ? TXmlNode(P.internal_object()) : TXmlNode();
}

TXmlNode TXmlNode::FindChild(StringView Name) const
{
    return TXmlNode(Wrap(FNode).child(StringToUTF8(Name).c_str()).internal_object());
}

TXmlNode TXmlNode::AddChild(StringView Name)
{
    CheckElement();
    UTF8String Key = CheckedName(Name);
    // append_child on an element adds the new node after its last child.
    return TXmlNode(Wrap(FNode).append_child(Key.c_str()).internal_object());
}

TXmlNode TXmlNode::AddCData(StringView Text)
{
    CheckElement();
    pugi::xml_node C = Wrap(FNode).append_child(pugi::node_cdata);
    C.set_value(ToXmlUtf8(Text).c_str());
    return TXmlNode(C.internal_object());
}

// pugixml's remove_child returns false when Child is not a direct child of this node.
bool TXmlNode::RemoveChild(TXmlNode Child)
{
    if (!FNode || !Child.FNode)
        return false;
    return Wrap(FNode).remove_child(Wrap(Child.FNode));
}

String TXmlNode::Text() const
{
    // Only direct text and CDATA children are joined, not those of descendants. Example: p holding
    // "a", then b holding "x", then "c" gives "ac".
    pugi::xml_node Node = Wrap(FNode);
    if (Node.type() != pugi::node_element)
        return UTF8ToString(Node.value());
    UTF8String Out;
    for (pugi::xml_node C = Node.first_child(); C; C = C.next_sibling())
        if (C.type() == pugi::node_pcdata || C.type() == pugi::node_cdata)
            Out += C.value();
    return UTF8ToString(Out);
}

void TXmlNode::SetText(StringView Text)
{
    pugi::xml_node Node = Wrap(FNode);
    switch (NodeType()) {
    case TXmlNodeType::Text:
    case TXmlNodeType::CData: Node.set_value(ToXmlUtf8(Text).c_str()); return;
    case TXmlNodeType::Element:
        while (pugi::xml_node C = Node.first_child())
            Node.remove_child(C);
        // An empty cleaned value adds no text node, so the element is written as an empty tag.
        if (UTF8String Value = ToXmlUtf8(Text); !Value.empty())
            Node.append_child(pugi::node_pcdata).set_value(Value.c_str());
        return;
    default: throw EInvalidOperation(u"The XML node holds no text");
    }
}

// --- parse cost -----------------------------------------------------------------

namespace {

// pugixml's node and attribute records: eight and five pointers.
constexpr Int64 XmlNodeSize = 8 * Int64(sizeof(void*));
constexpr Int64 XmlAttributeSize = 5 * Int64(sizeof(void*));

template<class C>
Int64 MarkupCost(std::basic_string_view<C> Text, Int64 Utf8Bytes)
{
    // Example on a 64-bit build, where a node costs 64 and an attribute 40: the 10 bytes <a
    // x="1"/> have one "<" and one "=", giving 20 + 3 * 64 + 40 = 252.
    Int64 Starts = 0, Equals = 0;
    for (C Ch : Text) {
        Starts += Ch == C('<');
        Equals += Ch == C('=');
    }
    // UTF-16 data is converted: the copy may take twice its bytes.
    return 2 * Utf8Bytes + (2 * Starts + 1) * XmlNodeSize + Equals * XmlAttributeSize;
}

}

Int64 XmlParseCost(std::string_view Bytes)
{
    return MarkupCost(Bytes, Int64(Bytes.size()));
}

Int64 XmlParseCost(StringView Text)
{
    // Each UTF-16 code unit takes at most three UTF-8 bytes, so 3 * size is the upper bound of the
    // converted copy.
    return MarkupCost(Text, 3 * Int64(Text.size()));
}

// --- TXmlDocument ---------------------------------------------------------------

TXmlDocument::TXmlDocument()
    : FDoc(std::make_unique<pugi::xml_document>())
{ }

TXmlDocument::~TXmlDocument() = default;

void TXmlDocument::Parse(std::string_view Bytes, bool FromText)
{
    auto Doc = std::make_unique<pugi::xml_document>();
    // For text input, the byte offset into the UTF-8 copy is turned back into UTF-16 units by
    // decoding the prefix. Example: in "é<", byte offset 2 becomes character offset 1.
    auto Fail = [&](String What, std::ptrdiff_t Offset) {
        Int64 Where = Offset;
        if (FromText && Offset >= 0) // bytes of the UTF-8 copy back to characters
            Where = Int64(UTF8ToString(Bytes.substr(0, std::min(size_t(Offset), Bytes.size()))).size());
        throw EXmlError(u"XML error at offset " + UTF8ToString(std::to_string(Where)) + u": " + What, Where);
    };

    // Text input is always UTF-8, because LoadFromText converted it; byte input lets pugixml
    // detect the encoding from a BOM or the first bytes.
    pugi::xml_parse_result Result = Doc->load_buffer(Bytes.data(), Bytes.size(), ParseOptions,
        FromText ? pugi::encoding_utf8 : pugi::encoding_auto);
    if (!Result)
        Fail(UTF8ToString(Result.description()), Result.offset);
    if (const std::ptrdiff_t At = NulReference(Bytes, Result.encoding); At >= 0)
        Fail(u"a character reference to NUL", At);

    // Only the top level can hold a DOCTYPE node or a second root element.
    Integer Roots = 0;
    for (pugi::xml_node N = Doc->first_child(); N; N = N.next_sibling()) {
        if (N.type() == pugi::node_doctype)
            Fail(u"document type declarations are not accepted", N.offset_debug());
        if (N.type() == pugi::node_element && ++Roots > 1)
            Fail(u"more than one root element", N.offset_debug());
    }

    // The walk is iterative, like WriteTree. The root is depth 1, so XmlMaxDepth levels are
    // accepted and one more is refused. Climbing stops at depth 1, so the root's siblings are
    // never visited.
    pugi::xml_node Node = Doc->document_element();
    Integer Depth = 1;
    std::vector<pugi::xml_node> Unclean;
    for (;;) {
        // An empty text (a reference to a character XML cannot hold, say)
        // is written as nothing and would not be there when read back.
        if ((Node.type() == pugi::node_pcdata || Node.type() == pugi::node_cdata) &&
            (!*Node.value() || ToXmlUtf8(UTF8ToString(Node.value())) != Node.value()))
            Unclean.push_back(Node);
        if (Node.type() == pugi::node_element) {
            if (Depth > XmlMaxDepth)
                Fail(u"elements nested deeper than " + UTF8ToString(std::to_string(XmlMaxDepth)) + u" levels",
                    Node.offset_debug());
            if (const char* Bad = NonUtf8Name(Node))
                Fail(u"the name \"" + UTF8ToString(Bad) + u"\" is not UTF-8", Node.offset_debug());
            const char* Name = nullptr;
            if (HasRepeatedAttribute(Node, &Name))
                Fail(u"attribute \"" + UTF8ToString(Name) + u"\" repeated", Node.offset_debug());
        }
        if (pugi::xml_node C = Node.first_child()) {
            Node = C;
            ++Depth;
            continue;
        }
        while (Depth > 1 && !Node.next_sibling()) {
            Node = Node.parent();
            --Depth;
        }
        if (Depth == 1)
            break;
        Node = Node.next_sibling();
    }
    KeepWhatIsWritten(Unclean);
    // Reached only after every check has passed; each Fail above throws before this line, so on
    // failure FDoc still holds the previous tree.
    FDoc = std::move(Doc);
}

void TXmlDocument::LoadFromBytes(std::string_view Bytes)
{
    Parse(Bytes, false);
}

void TXmlDocument::LoadFromText(StringView Text)
{
    Parse(StringToUTF8(Text), true);
}

void TXmlDocument::LoadFromFile(const String& FileName)
{
    UTF8String Path = StringToUTF8(FileName);
    // The message is RtlText::FOpenError with the file name and the system's error text in place
    // of its two "%s".
    auto Fail = [&](int Code) { throw EFOpenError(Substitute(RtlText::FOpenError, { FileName, ErrnoText(Code) })); };
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        Fail(errno);
    RawBytes Data;
    struct stat Info { };
    int Code = 0;
    // A directory is refused with EISDIR before any read is tried.
    if (::fstat(Fd, &Info) != 0)
        Code = errno;
    else if (S_ISDIR(Info.st_mode))
        Code = EISDIR;
    else {
        char Buffer[65536];
        for (;;) {
            ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
            // A read interrupted by a signal is retried rather than treated as an error.
            if (N < 0 && errno == EINTR)
                continue;
            if (N < 0) {
                Code = errno;
                break;
            }
            if (N == 0)
                break;
            Data.append(Buffer, size_t(N));
        }
    }
    ::close(Fd);
    // The descriptor is already closed, so throwing here leaks nothing.
    if (Code)
        Fail(Code);
    LoadFromBytes(Data);
}

RawBytes TXmlDocument::SaveToBytes() const
{
    pugi::xml_node Root = FDoc->document_element();
    if (!Root)
        throw EXmlError(u"The XML document has no root element");
    // The declaration is always written; the line end after it only when indented.
    RawBytes Out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    if (FIndented)
        Out += '\n';
    WriteTree(Out, Root, FIndented);
    return Out;
}

void TXmlDocument::SaveToFile(const String& FileName) const
{
    // SaveToBytes throws on a document with no root before the file is touched.
    SaveBytesToFileSafely(FileName, SaveToBytes());
}

void TXmlDocument::Clear()
{
    // Every TXmlNode taken from this document points into the old tree afterwards.
    FDoc->reset();
}

TXmlNode TXmlDocument::CreateRoot(StringView Name)
{
    // The name is checked before the reset, so a bad name leaves the document as it was.
    UTF8String Key = CheckedName(Name);
    FDoc->reset();
    return TXmlNode(FDoc->append_child(Key.c_str()).internal_object());
}

TXmlNode TXmlDocument::DocumentElement() const
{
    return TXmlNode(FDoc->document_element().internal_object());
}
