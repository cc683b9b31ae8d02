#!/usr/bin/env python3
"""The Windows CI definition cannot run here, so what can be held to it is:
it parses as YAML, it has the two jobs in the order they depend on, every
`run:` step calls one script that exists in the tree (with parameters the
script declares), and what the Windows job downloads the Linux job uploads.

Usage: workflow_test.py WORKFLOW SOURCE_ROOT
Exit: 0 when all holds, 1 with each fault said, 77 without PyYAML."""
import os
import re
import shlex
import sys

try:
    import yaml
except ImportError:
    print("SKIPPED: no PyYAML (python3-yaml, which scripts/install-deps installs)")
    sys.exit(77)

workflow_path, root = sys.argv[1], sys.argv[2]
faults = []


def fault(text):
    faults.append(text)


try:
    with open(workflow_path, encoding="utf-8") as stream:
        workflow = yaml.safe_load(stream)
except yaml.YAMLError as error:
    print(f"FAILED: {workflow_path} does not parse: {error}")
    sys.exit(1)

if not isinstance(workflow, dict):
    print(f"FAILED: {workflow_path} is not a mapping")
    sys.exit(1)
# YAML 1.1 reads the key `on` as true.
if "on" not in workflow and True not in workflow:
    fault("no `on:` triggers")
jobs = workflow.get("jobs") or {}
for name, runner in (("build", "ubuntu"), ("windows", "windows")):
    job = jobs.get(name)
    if not isinstance(job, dict):
        fault(f"no job `{name}`")
        continue
    if not str(job.get("runs-on", "")).startswith(runner):
        fault(f"job `{name}` runs on {job.get('runs-on')!r}, not a {runner} runner")
    if not job.get("steps"):
        fault(f"job `{name}` has no steps")
if isinstance(jobs.get("windows"), dict):
    needs = jobs["windows"].get("needs")
    if "build" not in ([needs] if isinstance(needs, str) else needs or []):
        fault("job `windows` does not need `build`, whose artifacts it takes")

SHELL_SYNTAX = re.compile(r"&&|\|\||[;|<>`]|\$\(")
SCRIPT = re.compile(r"^(?:\./)?(scripts/[A-Za-z0-9._-]+)$")


def declared_parameters(script):
    with open(script, encoding="utf-8") as stream:
        text = stream.read()
    block = re.search(r"^param\s*\((.*?)^\)", text, re.S | re.M)
    return set(re.findall(r"\$([A-Za-z]+)\s*=", block.group(1))) if block else set()


uploaded = {}
for job_name, job in jobs.items():
    if not isinstance(job, dict):
        continue
    for index, step in enumerate(job.get("steps") or []):
        where = f"job `{job_name}` step {index + 1}"
        if not isinstance(step, dict) or ("run" in step) == ("uses" in step):
            fault(f"{where} has not exactly one of `run:` and `uses:`")
            continue
        if "uses" in step:
            action = str(step["uses"])
            if not re.match(r"^[\w.-]+/[\w.-]+@v\d+$", action):
                fault(f"{where} uses {action!r}, not an action at a major version")
            if action.startswith("actions/upload-artifact@"):
                uploaded.setdefault(job_name, set()).add((step.get("with") or {}).get("name"))
            continue
        command = str(step["run"]).strip()
        if "\n" in command or SHELL_SYNTAX.search(command):
            fault(f"{where} runs {command!r}: not one plain script call")
            continue
        words = shlex.split(command)
        match = SCRIPT.match(words[0]) if words else None
        if not match:
            fault(f"{where} runs {command!r}, which calls no script under scripts/")
            continue
        script = os.path.join(root, match.group(1))
        if not os.path.isfile(script):
            fault(f"{where} calls {match.group(1)}, which is not in the tree")
            continue
        if script.endswith(".ps1"):
            parameters = declared_parameters(script)
            for word in words[1:]:
                if word.startswith("-") and word[1:] not in parameters:
                    fault(f"{where} passes {word} to {match.group(1)}, which declares {sorted(parameters)}")
        elif not os.access(script, os.X_OK):
            fault(f"{where} calls {match.group(1)}, which is not executable")

for job_name, job in jobs.items():
    if not isinstance(job, dict):
        continue
    needs = job.get("needs")
    needed = [needs] if isinstance(needs, str) else needs or []
    for step in job.get("steps") or []:
        if isinstance(step, dict) and str(step.get("uses", "")).startswith("actions/download-artifact@"):
            name = (step.get("with") or {}).get("name")
            if not any(name in uploaded.get(other, set()) for other in needed):
                fault(f"job `{job_name}` downloads {name!r}, which no job it needs uploads")

for text in faults:
    print(f"FAILED: {workflow_path}: {text}")
if not faults:
    print(f"ok: {workflow_path} parses, has jobs build and windows, and each run step calls a script of the tree")
sys.exit(1 if faults else 0)
