#!/usr/bin/env python3
"""scripts/field-check-judge against a table of runs of ferrowin-check.exe on
a WARP runner, each a report.txt and a step log written the way the program
and scripts/windows-field-check.ps1 write them: the judge accepts exactly
the runs the runner may accept, annotates every FAILED line, and lists the
"lacking" notes and the checks that were not available in the step summary.

Usage: field_check_judge_test.py JUDGE
Exit: 0 when every case holds, 1 with each fault said."""
import os
import subprocess
import sys
import tempfile

judge = sys.argv[1]

WARP = "Microsoft Basic Render Driver (0x1414:0x008C), driver 10.0.20348.1"
VULKAN_MISSING = "vulkan-1.dll: LoadLibrary failed with error 126"
OPENGL_MISSING = "WGL_NV_DX_interop2 is not among wglGetExtensionsStringARB's extensions"
SECOND_MISSING = "OpenSharedResource(nGetSharedTextureHandle(), IID_ID3D11Texture2D) gave 0x80070057"
ALT_ENTER = ("Alt+Enter handling (a swap chain of the program's own, made without MakeWindowAssociation, "
             "stays windowed after Alt+Enter)")
FAILURE = "resize rounds: nResize(200 x 300) succeeds: nResize returned false"


def run(adapter=WARP, second=("passed", ""), vulkan=("not available", VULKAN_MISSING),
        opengl=("not available", OPENGL_MISSING), failed=(), lacking=(), extra=(), extra_in_summary=False, log="same",
        passed=300):
    """A report and a log as a run writes them. Each path is (verdict, detail); `extra`
    holds further (path, verdict, detail) verdicts, which the summary line names too where
    `extra_in_summary`; log is "same", "none" or a summary line of its own."""
    paths = [("second Direct3D 11 device", *second), ("Vulkan", *vulkan), ("OpenGL (WGL_NV_DX_interop2)", *opengl)]
    verdicts = paths + list(extra)
    unavailable = [f"{path}: not available on this system: {detail}" for path, verdict, detail in verdicts
                   if verdict == "not available"]
    body = ["implementation: Windows", "# adapter: Microsoft Basic Render Driver (vendor 0x1414, device 0x008C)",
            "ok - ferrowin.dll loads beside the program and its nine natives bind by their JNI names"]
    body += [f"FAILED - {line}" for line in failed]
    body += [f"# lacking: {line}" for line in lacking]
    body += [f"n/a - {line}" for line in unavailable]
    tally = f"{passed} passed, {len(failed)} failed, {len(unavailable)} not available"
    named = verdicts if extra_in_summary else paths
    summary = (f"ferrowin-check 0.1.0 | Windows 10.0 build 20348.2762 | adapter {adapter} | "
               + "; ".join(f"{path}: {verdict}" for path, verdict, _ in named) + f" | {tally}")
    report = ["ferrowin-check report: attach ferrowin-check-report.zip to a bug report, with its summary line",
              "written 2027-01-02 16:00 by C:\\a\\ferrowin-check.exe", ""] + body
    report += ["", "what the platform lacked, and what the program supplied in its place:"]
    report += [f"  lacking: {line}" for line in lacking] + [f"  n/a - {line}" for line in unavailable]
    report += ["  nothing"] if not lacking and not unavailable else []
    report += ["", "how each way of sharing the texture ended:"]
    report += [f"  {path}: {verdict}" + (f": {detail}" if detail else "") for path, verdict, detail in verdicts]
    report += ["", f"summary: {summary}", "", tally]
    output = body + ["# report archive, to attach to a bug report: C:\\a\\ferrowin-check-report.zip"]
    if log == "same":
        output.append(f"summary: {summary}")
    elif log != "none":
        output.append(f"summary: {log}")
    output.append(tally)
    return report, output


WINE = "llvmpipe (LLVM 19.1.7, 256 bits) (0x10005:0x0000), driver 32.0.65535.65535"
FENCE = "second Direct3D 11 device, fence recipe"
CPU = "second Direct3D 11 device, CPU-wait recipe"
VULKAN_FENCE = "Vulkan, fence recipe"
VULKAN_CPU = "Vulkan, CPU-wait recipe"
# As the program writes a run where each path tried its recipes: each recipe a
# verdict of its own, named in the summary line too, and the path's verdict
# naming the recipe it took it from.
RECIPES = dict(second=("passed", FENCE), vulkan=("not available", f"{VULKAN_FENCE}: {VULKAN_MISSING}"),
               extra=[(FENCE, "passed", ""), (CPU, "not available", "not run: the fence recipe passed"),
                      (VULKAN_FENCE, "not available", VULKAN_MISSING), (VULKAN_CPU, "not available", VULKAN_MISSING)],
               extra_in_summary=True)
# name, run, accepted
CASES = [
    ("a passing run", run(**RECIPES), True),
    ("a passing run of a program without recipes", run(), True),
    ("a passing run, its recipes not named in the summary line", run(**{**RECIPES, "extra_in_summary": False}), True),
    ("Vulkan's fence recipe not available at the lent device's shared fences",
     run(**{**RECIPES, "extra": RECIPES["extra"][:2] + [
         (VULKAN_FENCE, "not available", "ID3D11Fence::CreateSharedHandle(no attributes, GENERIC_ALL, no name) "
                                         "gave 0x80004001"), (VULKAN_CPU, "not available", VULKAN_MISSING)]}), True),
    ("Vulkan's CPU-wait recipe not available at a step that is not its recipe's",
     run(**{**RECIPES, "extra": RECIPES["extra"][:3] + [(VULKAN_CPU, "not available", "the moon is new")]}), False),
    ("lacking notes in a run with recipes", run(**RECIPES, lacking=[ALT_ENTER]), True),
    ("Vulkan and OpenGL passed", run(vulkan=("passed", ""), opengl=("passed", "")), True),
    ("Vulkan not available at the physical device with the adapter's LUID",
     run(vulkan=("not available", "a physical device whose VkPhysicalDeviceIDProperties::deviceLUID is the "
                 "adapter's LUID (0x0000000000012345) among 1")), True),
    ("lacking notes", run(lacking=[ALT_ENTER]), True),
    ("the second device's recipes as verdicts of their own",
     run(second=("passed", CPU), extra=[(FENCE, "not available", "ID3D11Device5::CreateFence with "
                                          "D3D11_FENCE_FLAG_SHARED gave 0x887A0004"), (CPU, "passed", "")]), True),
    ("the second device not available", run(second=("not available", SECOND_MISSING)), False),
    ("the second device failed", run(second=("failed", "the first frame: buffer 0 texel (0,0) holds 000000"),
                                     failed=["second Direct3D 11 device: the host's picture shows"]), False),
    ("the second device not run", run(second=("not run", "")), False),
    ("a failure", run(failed=[FAILURE]), False),
    ("a failure beside lacking notes", run(failed=[FAILURE], lacking=[ALT_ENTER]), False),
    ("the recipes named in the summary line too",
     run(second=("passed", CPU), extra=[(FENCE, "not available", "ID3D11Device5::CreateFence"), (CPU, "passed", "")],
         extra_in_summary=True), True),
    ("a failed recipe", run(second=("failed", FENCE + ": the first frame"),
                            extra=[(FENCE, "failed", "the first frame"), (CPU, "passed", "")],
                            failed=[FENCE + ": the first frame"]), False),
    ("a failed recipe, named in the summary line, the tally aside",
     run(extra=[(FENCE, "failed", "the first frame"), (CPU, "passed", "")], extra_in_summary=True), False),
    ("a hardware adapter", run(adapter="NVIDIA GeForce GTX 470 (0x10DE:0x06CD), driver 9.21.13.9135"), False),
    ("wine's llvmpipe", run(adapter=WINE), False),
    ("Vulkan failed", run(vulkan=("failed", "vkQueueSubmit: VK_ERROR_DEVICE_LOST"),
                          failed=["Vulkan: the host's picture shows"]), False),
    ("OpenGL not available at a step that is not its recipe's",
     run(opengl=("not available", "the program's own window could not be made")), False),
    ("OpenGL not run", run(opengl=("not run", "")), False),
    ("the log's summary is another's", run(log="ferrowin-check 0.1.0 | Windows 10.0 | adapter x (0x1:0x2), driver 1 "
                                           "| a: passed | 1 passed, 0 failed, 0 not available"), False),
    ("a log without a summary, as after a crash", run(log="none"), False),
]


def judged(report, output, folder):
    paths = {}
    for name, lines in (("report.txt", report), ("ferrowin-check.log", output)):
        paths[name] = os.path.join(folder, name)
        # The program writes in text mode: CR LF on Windows.
        with open(paths[name], "w", encoding="utf-8", newline="\r\n") as stream:
            stream.write("\n".join(lines) + "\n")
    summary_file = os.path.join(folder, "step-summary.md")
    open(summary_file, "w").close()
    result = subprocess.run([sys.executable, judge, paths["report.txt"], paths["ferrowin-check.log"]],
                            capture_output=True, text=True, env={**os.environ, "GITHUB_STEP_SUMMARY": summary_file})
    with open(summary_file, encoding="utf-8") as stream:
        return result, stream.read()


faults = []
with tempfile.TemporaryDirectory() as folder:
    for name, (report, output), accepted in CASES:
        result, step_summary = judged(report, output, folder)
        said = f"{result.stdout}{result.stderr}"
        if result.returncode != (0 if accepted else 1):
            faults.append(f"{name}: exit {result.returncode}, expected {0 if accepted else 1}:\n{said}")
            continue
        errors = [line for line in result.stdout.splitlines() if line.startswith("::error::")]
        for line in (line[len("FAILED - "):] for line in report if line.startswith("FAILED - ")):
            if f"::error::FAILED - {line}" not in errors:
                faults.append(f"{name}: no error annotation for FAILED - {line}")
        if accepted and errors:
            faults.append(f"{name}: accepted, yet annotated as an error: {errors}")
        if not accepted and not any(line.startswith("::error::field check refused: ") for line in errors):
            faults.append(f"{name}: refused without saying why in an error annotation:\n{said}")
        heading = "### ferrowin-check on this runner: " + ("accepted" if accepted else "refused")
        if heading not in step_summary:
            faults.append(f"{name}: the step summary does not say {heading!r}:\n{step_summary}")
        lacking = [line[len("# lacking: "):] for line in report if line.startswith("# lacking: ")]
        unavailable = [line[len("n/a - "):] for line in report if line.startswith("n/a - ")]
        for title, lines in (("lacking (a check that could not show what it checks)", lacking),
                             ("not available", unavailable)):
            if f"**{title}: {len(lines)}**" not in step_summary:
                faults.append(f"{name}: the step summary does not count {len(lines)} {title}:\n{step_summary}")
            for line in lines:
                if f"- `{line}`" not in step_summary:
                    faults.append(f"{name}: the step summary does not list {line!r}")

# A report that cannot be read is no verdict at all.
missing = subprocess.run([sys.executable, judge, os.path.join(tempfile.gettempdir(), "no-such-report.txt")],
                         capture_output=True, text=True)
if missing.returncode != 2:
    faults.append(f"a missing report: exit {missing.returncode}, expected 2")

for text in faults:
    print(f"FAILED: {text}")
if not faults:
    print(f"ok: field-check-judge accepts and refuses as the runner must, in all {len(CASES)} runs of the table")
sys.exit(1 if faults else 0)
