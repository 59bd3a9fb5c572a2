#!/usr/bin/env python3
"""Turns a Qt Linguist translation file into a C++ table, for a build that
has no lrelease and no QTranslator (the Win32 one).

  ts-to-table.py INPUT.ts OUTPUT.cpp --include HEADER --function NAMESPACE::NAME

OUTPUT.cpp includes HEADER, which declares, in NAMESPACE, the aggregate
TranslatedWords {const char *context, *english, *translation;} and
  std::span<const TranslatedWords> NAME();
and defines NAME with one entry per finished translation, in the order of
context and source. The words are the file's UTF-8.

The table holds what lrelease would put into a .qm and QTranslator would
answer to translate(context, source) with no disambiguation: unfinished,
obsolete and vanished messages stay out, and so do messages with a
disambiguating comment and plural forms, which such a call never reaches.
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ElementTree


def text_of(element):
    """The element's text with Linguist's <byte value="x9"/> characters
    (control characters XML cannot carry) put back."""
    if element is None:
        return None
    parts = [element.text or ""]
    for child in element:
        if child.tag == "byte":
            value = child.get("value", "")
            parts.append(chr(int(value[1:], 16) if value[:1] in "xX" else int(value)))
        parts.append(child.tail or "")
    return "".join(parts)


def finished_words(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != "TS":
        raise ValueError("%s is not a Qt Linguist translation file (its root is <%s>)" % (path, root.tag))
    words = {}
    for context in root.iter("context"):
        name = text_of(context.find("name")) or ""
        for message in context.findall("message"):
            translation = message.find("translation")
            if message.get("numerus") == "yes" or translation is None:
                continue
            if translation.get("type") in ("unfinished", "obsolete", "vanished"):
                continue
            if text_of(message.find("comment")):
                continue
            source = text_of(message.find("source"))
            translated = text_of(translation)
            if source is None or not translated:
                continue
            key = (name, source)
            if key in words and words[key] != translated:
                raise ValueError("%s translates %r in %s twice, differently" % (path, source, name))
            words[key] = translated
    return sorted((context, source, translated) for (context, source), translated in words.items())


def literal(text):
    """A C++ string literal of the text's UTF-8 bytes: printable ASCII as it
    is, every other byte as a three-digit octal escape, which cannot run on
    into the next character as a hex escape would, so the table is the same
    whatever charset the compiler assumes for its source."""
    out = ['"']
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\?':  # ? too: no trigraph can form
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description="A Qt Linguist translation file as a C++ table.")
    parser.add_argument("source", help="the .ts file")
    parser.add_argument("output", help="the .cpp file to write")
    parser.add_argument("--include", required=True, help="the header that declares the table's function")
    parser.add_argument("--function", required=True, help="NAMESPACE::NAME of that function")
    args = parser.parse_args()
    namespace, _, function = args.function.rpartition("::")
    if not namespace or not function:
        parser.error("--function needs a namespace: NAMESPACE::NAME")
    try:
        words = finished_words(args.source)
    except (OSError, ElementTree.ParseError, ValueError) as error:
        sys.stderr.write("ts-to-table.py: %s\n" % error)
        return 1
    lines = [
        "// Made by runtime/translations/ts-to-table.py from %s; edit the translation file, not this."
        % os.path.basename(args.source),
        '#include "%s"' % args.include,
        "",
        "namespace %s {" % namespace,
        "",
        "namespace {",
        "",
        "const TranslatedWords table[] = {",
    ]
    for context, source, translated in words:
        lines.append("    {%s, %s, %s}," % (literal(context), literal(source), literal(translated)))
    if not words:
        lines.append("    {nullptr, nullptr, nullptr},")
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "std::span<const TranslatedWords> %s()" % function,
        "{",
        "    return std::span<const TranslatedWords>(table, %d);" % len(words),
        "}",
        "",
        "} // namespace %s" % namespace,
        "",
    ]
    with open(args.output, "w", encoding="utf-8", newline="\n") as output:
        output.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
