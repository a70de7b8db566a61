#!/usr/bin/env python3
# Makes resources/cacert.pem, the launcher's only trust store, from the Mozilla
# root store that Debian's ca-certificates package installs. Run it again after
# that package changes and commit the result; the output depends on nothing else.
import gzip
import os
import re
import subprocess
import sys

STORE = "/usr/share/ca-certificates/mozilla"
CHANGELOG = "/usr/share/doc/ca-certificates/changelog.gz"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cacert.pem")


def package_version():
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", "ca-certificates"],
                          check=True, capture_output=True, text=True).stdout.strip()


def package_date():
    # The trailer line of the newest changelog entry: " -- Name <mail>  Date".
    with gzip.open(CHANGELOG, "rt", encoding="utf-8") as changelog:
        for line in changelog:
            if line.startswith(" -- "):
                return line.split(">", 1)[1].strip()
    sys.exit("The changelog of ca-certificates has no dated entry")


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


def header(version, date):
    lines = [
        "##",
        "## Bundle of CA Root Certificates",
        "##",
        "## Certificate data from Mozilla as of: " + date,
        "## (the Mozilla root store of Debian's ca-certificates " + version + ")",
        "##",
        "## The launcher of Project Tarn trusts these authorities, and only these,",
        "## when it verifies the certificate of its update site over HTTPS.",
        "##",
        "## Each entry below is one root certificate authority: its name, a line",
        "## of \"=\" as long as the name, and its certificate in PEM form.",
        "##",
        "## The list was made by resources/make_cacert.py from the files of",
        "## " + STORE + ", in the order of their names.",
        "##",
        "## A studio that certifies its update site under an authority of its own",
        "## builds the launcher with a bundle that holds that authority instead.",
        "##",
        "## The certificate data is Mozilla's and is available under the terms",
        "## of the Mozilla Public License 2.0.",
    ]
    return "\n".join(lines) + "\n"


def main():
    files = sorted(name for name in os.listdir(STORE) if name.endswith(".crt"))
    if not files:
        sys.exit("No certificates found in " + STORE)
    entries = []
    for file_name in files:
        name = authority_name(file_name)
        entries.append(name + "\n" + "=" * len(name) + "\n" + pem_block(os.path.join(STORE, file_name)) + "\n")
    bundle = header(package_version(), package_date()) + "\n\n" + "\n".join(entries)
    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as output:
        output.write(bundle)
    print("Wrote %d certificates, %d bytes, to %s" % (len(entries), len(bundle.encode("utf-8")), OUTPUT))


if __name__ == "__main__":
    main()
