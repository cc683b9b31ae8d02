#!/usr/bin/env python3
"""Holds the documents to what a reader does with them.

Every relative link and image of every Markdown document under ROOT must
name a file or folder of the tree, and an anchor must be a heading (or an
HTML id) of the document it points into, as GitHub makes them. Mentions of
a document in the code (javadoc, comments, scripts: "docs/<name>.md#<anchor>")
are held to the same. With --javac and --jar, every Java sample compiles
against the wrapper's jar:

    ```java                     compiled (the samples of one document are
                                compiled together, so one may use another's
                                classes)
    ```java skip: <reason>      not compiled, and the reason is said; for a
                                sample that needs what is not here (LWJGL,
                                GLFW, a native helper)

Any other word after "java" fails the check, so that a sample is never left
out by a misspelling. It prints what it compiled, what it skipped and why,
and every fault with the document's line.

Usage: docs_check.py --root ROOT [--code] [--javac JAVAC --jar FERROWIN_JAR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

SKIPPED_FOLDERS = {".git", "build", "dist", "target", "node_modules"}
# Where the code mentions documents by their path.
CODE_FOLDERS = ["java", "examples", "scripts", "src", "tests", "include", "platform", "bench", "fuzz", ".github"]
CODE_SUFFIXES = (".java", ".c", ".cpp", ".h", ".sh", ".py", ".ps1", ".yml", ".cmake", ".txt", ".xml", "")
# The check and its test, whose documents are made up.
CODE_NOT_READ = {"tests/scripts/docs_check.py", "tests/scripts/docs_check_test.sh"}

FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$")
INLINE_LINK = re.compile(r"!?\[((?:[^\[\]\\]|\\.|\[[^\[\]]*\])*)\]\(\s*(<[^>\n]*>|[^\s()]*(?:\([^\s()]*\)[^\s()]*)*)"
                         r"(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(\S+)", re.M)
HTML_ATTRIBUTE = re.compile(r"<(?:a|img|source)\b[^>]*?\b(?:href|src)\s*=\s*\"([^\"]*)\"", re.I)
HTML_ID = re.compile(r"<[a-z][^>]*?\b(?:id|name)\s*=\s*\"([^\"]*)\"", re.I)
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")
CODE_MENTION = re.compile(r"(?<![\w/.-])((?:\.\./)*docs/[A-Za-z0-9_.-]+\.md|README\.md|CHANGELOG\.md)(#[A-Za-z0-9_-]+)?")
PUBLIC_TYPE = re.compile(r"^public\s+(?:(?:final|abstract|sealed|non-sealed|static|strictfp)\s+)*"
                         r"(?:class|interface|enum|record|@interface)\s+([A-Za-z_$][\w$]*)", re.M)


class Document:
    def __init__(self, root, path):
        self.path = path
        self.name = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as source:
            self.lines = source.read().split("\n")
        self.samples = []   # (line, info, text)
        self.prose = []     # (line, text with code spans blanked)
        self._split()
        self.anchors = self._anchors()

    def _split(self):
        fence = None
        start = 0
        info = ""
        body = []
        for number, line in enumerate(self.lines, 1):
            if fence is None:
                match = FENCE.match(line)
                if match and not (match.group(2)[0] == "`" and "`" in match.group(3)):
                    fence, start, info, body = match.group(2), number, match.group(3).strip(), []
                    continue
                self.prose.append((number, line))
            else:
                stripped = line.strip()
                if stripped.startswith(fence[0] * len(fence)) and set(stripped) == {fence[0]}:
                    self.samples.append((start, info, "\n".join(body) + "\n"))
                    fence = None
                else:
                    body.append(line)
        if fence is not None:
            self.samples.append((start, info, "\n".join(body) + "\n"))

    def _anchors(self):
        seen = {}
        anchors = set()
        for _, line in self.prose:
            match = HEADING.match(line)
            if match:
                slug = github_slug(match.group(2))
                count = seen.get(slug, 0)
                seen[slug] = count + 1
                anchors.add(slug if count == 0 else "%s-%d" % (slug, count))
            for html_id in HTML_ID.findall(line):
                anchors.add(html_id)
        return anchors

    def prose_text(self):
        """The prose as one text, code spans blanked (newlines kept), with a
        map from offsets to line numbers."""
        text = "\n".join(line for _, line in self.prose)
        blanked = re.sub(r"(`+)(?:(?!\1)[\s\S])*?\1", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
        starts = []
        offset = 0
        for number, line in self.prose:
            starts.append((offset, number))
            offset += len(line) + 1
        return blanked, starts


def github_slug(heading):
    """A heading's anchor as GitHub makes it: the rendered text, lower case,
    without punctuation, spaces as hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.lower()
    kept = []
    for char in text:
        category = unicodedata.category(char)
        if char in " -" or category[0] in "LMN" or category == "Pc":
            kept.append(char)
    return "".join(kept).replace(" ", "-")


def line_of(starts, offset):
    number = starts[0][1]
    for start, line in starts:
        if start > offset:
            break
        number = line
    return number


def documents_under(root):
    found = []
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if f not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(".md"):
                found.append(os.path.join(folder, name))
    return found


class Checker:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.faults = []
        self.documents = {}
        self.links = 0
        self.external = 0

    def fault(self, where, text):
        self.faults.append("%s: %s" % (where, text))

    def document(self, path):
        path = os.path.normpath(path)
        if path not in self.documents:
            self.documents[path] = Document(self.root, path)
        return self.documents[path]

    def resolve(self, where, base_folder, destination):
        """Checks one destination, relative to base_folder."""
        if destination.startswith("<") and destination.endswith(">"):
            destination = destination[1:-1]
        if not destination:
            self.fault(where, "an empty link")
            return
        if SCHEME.match(destination):
            self.external += 1
            return
        self.links += 1
        path, _, anchor = destination.partition("#")
        path = re.sub(r"%20", " ", path)
        if path.startswith("/"):
            target = os.path.normpath(os.path.join(self.root, path.lstrip("/")))
        elif path:
            target = os.path.normpath(os.path.join(base_folder, path))
        else:
            target = None
        if target is not None:
            if os.path.relpath(target, self.root).startswith(".."):
                self.fault(where, "%s leads out of the tree" % destination)
                return
            if not os.path.exists(target):
                self.fault(where, "%s: no such file or folder (%s)" % (destination, os.path.relpath(target, self.root)))
                return
        if not anchor:
            return
        if target is None:
            anchors = self.current.anchors
            named = self.current.name
        elif target.endswith(".md") and os.path.isfile(target):
            anchors = self.document(target).anchors
            named = os.path.relpath(target, self.root)
        else:
            self.fault(where, "%s: an anchor into a file that is no Markdown document" % destination)
            return
        if anchor not in anchors:
            self.fault(where, "%s: %s has no heading with the anchor #%s" % (destination, named, anchor))

    def check_links(self, document):
        self.current = document
        folder = os.path.dirname(document.path)
        text, starts = document.prose_text()
        destinations = [(m.start(), m.group(2)) for m in INLINE_LINK.finditer(text)]
        destinations += [(m.start(), m.group(1)) for m in REFERENCE_DEFINITION.finditer(text)]
        destinations += [(m.start(), m.group(1)) for m in HTML_ATTRIBUTE.finditer(text)]
        for offset, destination in sorted(destinations):
            self.resolve("%s:%d" % (document.name, line_of(starts, offset)), folder, destination)

    def check_code_mentions(self):
        for top in CODE_FOLDERS:
            for folder, folders, files in os.walk(os.path.join(self.root, top)):
                folders[:] = sorted(f for f in folders if f not in SKIPPED_FOLDERS)
                for name in sorted(files):
                    path = os.path.join(folder, name)
                    if (not name.endswith(CODE_SUFFIXES) or name.endswith(".md")
                            or os.path.relpath(path, self.root) in CODE_NOT_READ):
                        continue
                    try:
                        with open(path, encoding="utf-8") as source:
                            lines = source.read().split("\n")
                    except (UnicodeDecodeError, OSError):
                        continue
                    for number, line in enumerate(lines, 1):
                        for match in CODE_MENTION.finditer(line):
                            mentioned, anchor = match.group(1), match.group(2) or ""
                            # A path in the code names a document from the top of the tree.
                            self.current = None
                            self.resolve("%s:%d" % (os.path.relpath(path, self.root), number), self.root,
                                         mentioned.lstrip("./") + anchor)


def sample_marking(info):
    """'compile', ('skip', reason), or ('unknown', text) for a Java fence;
    None for a fence of another language."""
    words = info.split(None, 1)
    if not words or words[0] != "java":
        return None
    rest = words[1].strip() if len(words) > 1 else ""
    if not rest:
        return "compile"
    match = re.match(r"^skip:\s*(.*)$", rest)
    if match:
        return ("skip", match.group(1).strip())
    return ("unknown", rest)


def compile_samples(checker, documents, javac, jar):
    compiled = []
    skipped = []
    work = tempfile.mkdtemp(prefix="docs-samples-")
    try:
        for document in documents:
            files = {}
            for line, info, text in document.samples:
                marking = sample_marking(info)
                where = "%s:%d" % (document.name, line)
                if marking is None:
                    continue
                if isinstance(marking, tuple) and marking[0] == "unknown":
                    checker.fault(where, "a Java sample marked \"%s\": write ```java to compile it, or "
                                  "```java skip: <reason>" % marking[1])
                    continue
                if isinstance(marking, tuple):
                    if not marking[1]:
                        checker.fault(where, "a Java sample skipped without a reason")
                    else:
                        skipped.append((where, marking[1]))
                    continue
                public = PUBLIC_TYPE.findall(text)
                folder = os.path.join(work, re.sub(r"[^A-Za-z0-9]", "_", document.name), "line%d" % line)
                os.makedirs(folder)
                source = os.path.join(folder, (public[0] if public else "Sample%d" % line) + ".java")
                with open(source, "w", encoding="utf-8") as out:
                    out.write(text)
                files[source] = (line, where)
            if not files:
                continue
            classes = os.path.join(work, re.sub(r"[^A-Za-z0-9]", "_", document.name) + ".classes")
            os.makedirs(classes)
            result = subprocess.run([javac, "-Xlint:all", "-Xlint:-options", "-Xlint:-auxiliaryclass", "-Werror", "-encoding", "UTF-8",
                                     "-cp", jar, "-d", classes] + sorted(files),
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
            output = result.stdout
            for source, (line, where) in files.items():
                # javac's "file:line:" becomes the document's line: the
                # sample's first line is the one after its fence.
                output = re.sub(re.escape(source) + r":(\d+):",
                                lambda m, base=line: "%s:%d:" % (document.name, base + int(m.group(1))), output)
            names = ", ".join(where for _, where in sorted(files.values()))
            if result.returncode != 0:
                checker.fault(document.name, "the Java samples at %s do not compile against %s:\n%s"
                              % (names, os.path.basename(jar), output.rstrip()))
            else:
                compiled.extend(where for _, where in sorted(files.values()))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return compiled, skipped


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--code", action="store_true", help="also hold the code's mentions of documents")
    parser.add_argument("--javac")
    parser.add_argument("--jar")
    args = parser.parse_args()

    checker = Checker(args.root)
    documents = [checker.document(path) for path in documents_under(checker.root)]
    for document in documents:
        checker.check_links(document)
    if args.code:
        checker.check_code_mentions()
    print("links: %d relative links and images in %d documents checked (%d external ones not followed): %s"
          % (checker.links, len(documents), checker.external, ", ".join(d.name for d in documents)))

    if args.javac or args.jar:
        if not (args.javac and args.jar):
            checker.fault("arguments", "--javac and --jar go together")
        elif not os.path.isfile(args.jar):
            checker.fault("arguments", "no jar %s: build the wrapper first" % args.jar)
        else:
            compiled, skipped = compile_samples(checker, documents, args.javac, args.jar)
            for where in compiled:
                print("compiled: %s" % where)
            for where, reason in skipped:
                print("skipped: %s: %s" % (where, reason))
            print("Java samples: %d compiled, %d skipped" % (len(compiled), len(skipped)))

    for fault in checker.faults:
        print("FAILED: %s" % fault)
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
