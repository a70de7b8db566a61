#!/usr/bin/env python3
# Makes resources/cacert.pem, the launcher's only trust store, from the Mozilla
# root store that Debian's ca-certificates package installs. Run it again after
# that package changes and commit the result; the output depends on nothing else.
#
#     make_cacert.py [ROOT]
#
# ROOT is where the package's files lie: "/" for the installed package (the
# default), or a folder into which its .deb was unpacked with dpkg-deb -x.
# The header names the package's version and the version of Mozilla's
# certificate data that it carries, both from the package's changelog.
import gzip
import os
import re
import sys

STORE = "usr/share/ca-certificates/mozilla"
CHANGELOG = "usr/share/doc/ca-certificates/changelog.gz"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cacert.pem")
# The line by which the package's changelog records each new Mozilla bundle.
MOZILLA_UPDATE = re.compile(r"Update Mozilla certificate authority bundle to version ([0-9]+(?:\.[0-9]+)*)")


class Changelog:
    """The newest entries of the package's changelog, down to the one that
    brought in the newest Mozilla bundle."""

    def __init__(self, path):
        with gzip.open(path, "rt", encoding="utf-8") as source:
            lines = source.read().splitlines()
        # The first line: "ca-certificates (VERSION) SUITE; urgency=...".
        self.version = re.match(r"ca-certificates \(([^)]+)\)", lines[0]).group(1)
        self.mozilla = None
        self.later = []  # the changes of the entries above that one, as written
        entry = []
        for line in lines:
            found = MOZILLA_UPDATE.search(line)
            if found:
                self.mozilla = found.group(1)
                break
            if line.startswith(" -- "):
                self.later += entry
                entry = []
            elif line.startswith("    ") or line.startswith("  * "):
                entry.append(line.strip() if line.startswith("  * ") else "  " + line.strip())
        if not self.mozilla:
            sys.exit("The changelog of ca-certificates names no Mozilla bundle version")


def authority_name(file_name):
    # Debian names each file after the authority's label with " " as "_" and
    # both parentheses as "=".
    name = file_name[:-len(".crt")].replace("_", " ")
    return re.sub(r"=([^=]*)=", r"(\1)", name)


def pem_block(path):
    with open(path, encoding="ascii") as certificate:
        text = certificate.read().replace("\r\n", "\n").strip()
    if not text.startswith("-----BEGIN CERTIFICATE-----") or text.count("-----BEGIN") != 1:
        sys.exit("No single PEM certificate in " + path)
    return text


def header(changelog):
    lines = [
        "##",
        "## Bundle of CA Root Certificates",
        "##",
        "## From Debian's ca-certificates " + changelog.version + ", which carries version",
        "## " + changelog.mozilla + " of Mozilla's certificate data (the NSS built-in roots)",
    ]
    if changelog.later:
        lines.append("## with these later changes of Debian's:")
        lines += ["##   " + change for change in changelog.later]
    lines += [
        "##",
        "## The launcher of Project Tarn trusts these authorities, and only these,",
        "## when it verifies the certificate of its update site over HTTPS.",
        "##",
        "## Each entry below is one root certificate authority: its name, a line",
        "## of \"=\" as long as the name, and its certificate in PEM form.",
        "##",
        "## The list was made by resources/make_cacert.py from the files of",
        "## /" + STORE + ", in the order of their names.",
        "##",
        "## A studio that certifies its update site under an authority of its own",
        "## builds the launcher with a bundle that holds that authority instead.",
        "##",
        "## The certificate data is Mozilla's and is available under the terms",
        "## of the Mozilla Public License 2.0.",
    ]
    return "\n".join(lines) + "\n"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "/"
    store = os.path.join(root, STORE)
    files = sorted(name for name in os.listdir(store) if name.endswith(".crt"))
    if not files:
        sys.exit("No certificates found in " + store)
    entries = []
    for file_name in files:
        name = authority_name(file_name)
        entries.append(name + "\n" + "=" * len(name) + "\n" + pem_block(os.path.join(store, file_name)) + "\n")
    bundle = header(Changelog(os.path.join(root, CHANGELOG))) + "\n\n" + "\n".join(entries)
    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as output:
        output.write(bundle)
    print("Wrote %d certificates, %d bytes, to %s" % (len(entries), len(bundle.encode("utf-8")), OUTPUT))


if __name__ == "__main__":
    main()
