#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz harnesses (fuzz/corpus/<harness>/) from the texts the
tests already use: the string literals of the test sources, sorted to a harness by their form,
the definition fixtures, and the packets our own code writes (fuzz_packet_seeds of the ordinary
build, when given). Run from anywhere:  fuzz/make_seeds.py [build/bin/fuzz_packet_seeds]"""
import base64
import hashlib
import json
import pathlib
import re
import subprocess
import sys
import zipfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
LIMIT = 120  # seeds per harness
MAX_SIZE = 64 * 1024

LITERAL = re.compile(r'(?:u8|u|L)?R"([^()\s]{0,16})\((.*?)\)\1"|(?:u8|u|L)?"((?:[^"\\\n]|\\.)*)"', re.S)
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", '"': '"', "'": "'", "\\": "\\", "?": "?"}


def unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 == len(body):
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]{1,2}", body[i + 2:])
            out.append(chr(int(m.group(0), 16)) if m else "x")
            i += 2 + (len(m.group(0)) if m else 0)
        elif n == "u" and re.match(r"[0-9a-fA-F]{4}", body[i + 2:i + 6]):
            out.append(chr(int(body[i + 2:i + 6], 16)))
            i += 6
        else:
            out.append(ESCAPES.get(n, n))
            i += 2
    return "".join(out)


def literals(path):
    """The string literals of a source, adjacent ones joined as the compiler joins them."""
    text = path.read_text(encoding="utf-8", errors="replace")
    found, last_end, current = [], None, None
    for m in LITERAL.finditer(text):
        value = m.group(2) if m.group(2) is not None else unescape(m.group(3))
        if current is not None and text[last_end:m.start()].strip() == "":
            current += value
        else:
            if current is not None:
                found.append(current)
            current = value
        last_end = m.end()
    if current is not None:
        found.append(current)
    return found


def harness_of(text, source):
    s = text.strip()
    if s.startswith("<COMMANDS"):
        return "commands"
    if s.startswith("<RESULTS"):
        return "results"
    if re.match(r"<(VALUES|values|V)\b", s):
        return "values"
    if "Envelope" in s and s.startswith("<"):
        return "soap"
    if re.match(r"<(ENTITY|E)\b", s):
        return "entitydef"
    if s.startswith("<") and ("ACTION" in s or "<PARAM" in s or "COLSFILTER" in s):
        return "restxml"
    if s.startswith("{"):
        try:
            if isinstance(json.loads(s), dict):
                return "restjson"
        except ValueError:
            pass
    if re.match(r"(select|update|insert|delete|with)\b", s, re.I) or source in ("PCSQLLexerTest", "PCSQLSyntaxTest"):
        return "sql"
    if source in ("PCExpressionTest", "PCExpressionFunctionsTest", "PCExpressionPosTest"):
        return "formula"
    if "=" in s and ("&" in s or "%" in s) and " " not in s:
        return "formfields"
    if source == "PCDataSetParamsTest" and re.search(r"\s(=|<>|like|in|between|is)\s", s):
        return "sql"
    return None


def transport_text(data):
    """The compressed text: the declared length, the zlib stream, Base64 with CR LF every 76."""
    b64 = base64.b64encode(len(data).to_bytes(4, "little") + zlib.compress(data)).decode()
    return "".join(b64[i:i + 76] + "\r\n" for i in range(0, len(b64), 76)).encode()


def main():
    seeds = {}

    def add(harness, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        if len(data) > MAX_SIZE or not data:
            return
        bucket = seeds.setdefault(harness, {})
        if len(bucket) < LIMIT:
            bucket[hashlib.sha1(data).hexdigest()[:16]] = data

    for path in sorted((ROOT / "tests").rglob("*.cpp")):
        for text in literals(path):
            if len(text) >= 3:
                harness = harness_of(text, path.stem)
                if harness:
                    add(harness, text)
    for path in sorted((ROOT / "tests" / "fixtures" / "entities").glob("*.xml")):
        add("entitydef", path.read_bytes())
    # Workbook packages: the first byte 0 for a whole package, 1 for a worksheet part alone.
    for path in sorted((ROOT / "tests" / "fixtures" / "documents").glob("*.vts")):
        add("workbook", b"\0" + path.read_bytes())
        with zipfile.ZipFile(path) as package:
            add("workbook", b"\1" + package.read("xl/worksheets/sheet1.xml"))
    for text in ("asEnterpriseCode=QVDEMO&asUserCode=admin&asUserPass=admin",
                 "asSessionID=S1&asERI=QVDEMO.ORDER.BROWSEDS&asOperation=get&asParams={}",
                 "a=1&b=%C4%E3&c=x+y&&=&d"):
        add("formfields", text)
    for text in ('{"PARAM":"1"}', '{"ACTION":"SAVE","ID":"7","DATA":[{"a":1}]}', "<R><ACTION>SAVE</ACTION><PARAM>1</PARAM></R>"):
        add("restjson" if text.startswith("{") else "restxml", text)
    env = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
           '<soap:Body>%s</soap:Body></soap:Envelope>')
    for body in ('<exeCommand xmlns="urn:QVWebInvokerModual-IQVWebInvokerModual"><asCommands>&lt;COMMANDS/&gt;'
                 '</asCommands></exeCommand>',
                 '<exeRestfulCommand xmlns="urn:QVWebInvokerModual-IQVWebInvokerModual"><asSessionID>S</asSessionID>'
                 '<asERI>QVDEMO.ORDER.EDIT</asERI><asOperation>get</asOperation><asParams>&lt;R/&gt;</asParams>'
                 '</exeRestfulCommand>',
                 '<soap:Fault><faultcode>soap:Server</faultcode><faultstring>x&#13;y</faultstring></soap:Fault>'):
        add("soap", env % body)
    for data in (b"", b"abc", "名称".encode("gb18030") * 40, bytes(range(256))):
        add("compressed", transport_text(data))
    for harness in ("commands", "results", "values"):
        for text in list(seeds.get(harness, {}).values())[:8]:
            add("compressed", transport_text(text))
    if len(sys.argv) > 1:
        subprocess.run([sys.argv[1], str(CORPUS)], check=True)
    for harness, bucket in seeds.items():
        folder = CORPUS / harness
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in bucket.items():
            (folder / name).write_bytes(data)
    for folder in sorted(CORPUS.iterdir()):
        print(folder.name, len(list(folder.iterdir())))


main()
