#!/usr/bin/env python3
"""Validates every JSON file under a folder against `vellquarin schema`.

Usage: schema_check.py VELLQUARIN FOLDER [BAD_FILE...]
Each FOLDER file must pass; each BAD_FILE must fail (so the schema is known
to refuse something). Files may hold // and /* */ comments, as the game reads them.
"""
import json
import pathlib
import subprocess
import sys

import jsonschema


def strip_comments(text):
    out, i, n, in_string = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def errors_of(validator, path):
    document = json.loads(strip_comments(pathlib.Path(path).read_text(encoding="utf-8")))
    return sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))


def main():
    runner, folder, bad = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    schema = json.loads(subprocess.run([runner, "schema"], check=True, capture_output=True, text=True).stdout)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    files = sorted(folder.rglob("*.json"))
    if not files:
        print(f"no JSON files under {folder}")
        return 1
    for path in files:
        for e in errors_of(validator, path)[:5]:
            failed = True
            print(f"{path}: /{'/'.join(str(p) for p in e.absolute_path)}: {e.message[:300]}")
    for path in bad:
        if not errors_of(validator, path):
            failed = True
            print(f"{path}: passed the schema, but it should not")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
