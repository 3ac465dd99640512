#!/usr/bin/env python3
"""Frames of the real game against the cheapest frames Qt Quick draws, in the same run.

For each scene graph (the one the game picks by default, OpenGL forced, software forced) and
each device pixel ratio (QT_SCALE_FACTOR 1 and 2), the game opens a picture in a window of
1920 x 1080 logical pixels on a virtual X server, and xdotool drives it: Find (which zooms in
until the numbers show), a long brush drag that paints cells, the paint screen at rest with the
sparkle running on them, a pan and a zoom. Each
case is the game's CPU time (all threads, /proc/PID/task/*/schedstat) over a few seconds divided by the
frames it drew in that time (a line per frame shown on its standard error, with
CELLORA_FRAME_LOG=1). The floors are measured the
same way: `rect`, a small spinning rectangle (for the screen at rest), and `texpan`, a
window-sized image moved a few pixels a frame (for drags, pans and zooms), both drawn by
bench/frame_floor. Peak resident memory is the kernel's high-water mark at the session's end.
"KiB to textures/frame" is what the canvas's own nodes handed to the scene graph as textures
(the game's frame log line carries the running count), per frame of the case: nothing on the
software scene graph, which draws straight into the frame.

    python3 bench/frames_bench.py BUILD_DIR [--seconds S] [--side 512] [--scene default,opengl,software]
        [--scale 1,2] [--shots DIR] [--game PROGRAM]

Starts its own virtual X server (xvfb-run) unless DISPLAY is set by one already.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = "3840x2160x24"
LOGICAL = (1920, 1080)
FRAME_LINE = re.compile(rb"frame rendered", re.IGNORECASE)
TEXTURE_BYTES = re.compile(rb"texture bytes (\d+)")
SCENES = {
    "default": {},
    "opengl": {"QSG_RHI_BACKEND": "opengl"},
    "software": {"QT_QUICK_BACKEND": "software"},
}


class Session:
    """A program whose stderr lines are counted as frames."""

    def __init__(self, argv, env):
        self.frames = 0
        self.texture_bytes = 0  # what the game's canvas nodes have handed to textures so far
        self.lines = []
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            if FRAME_LINE.search(line):
                self.frames += 1
                uploaded = TEXTURE_BYTES.search(line)
                if uploaded:
                    self.texture_bytes = int(uploaded.group(1))
            elif len(self.lines) < 200:
                self.lines.append(line.decode(errors="replace").rstrip())

    def cpu(self):
        """CPU seconds of all the threads, in nanoseconds' resolution (the scheduler's count):
        /proc/PID/stat's clock ticks of 10 ms are too coarse for a frame of a fraction of one."""
        total = 0
        for task in os.listdir(f"/proc/{self.process.pid}/task"):
            try:
                with open(f"/proc/{self.process.pid}/task/{task}/schedstat") as stat:
                    total += int(stat.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass  # a thread that just ended
        return total / 1e9

    def peak_mib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def window(self, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[-1]
            time.sleep(0.2)
        raise RuntimeError("no window; stderr: " + "\n".join(self.lines[-20:]))

    def measure(self, seconds, action=None):
        """CPU ms per frame, frames per second and CPU % over `seconds` while `action` runs."""
        driver = subprocess.Popen(action) if action else None
        time.sleep(0.3)  # the driver's first moves
        frames0, cpu0, t0, bytes0 = self.frames, self.cpu(), time.time(), self.texture_bytes
        time.sleep(seconds)
        frames1, cpu1, t1, bytes1 = self.frames, self.cpu(), time.time(), self.texture_bytes
        if driver:
            driver.wait()
        frames = max(frames1 - frames0, 1)
        return {"ms": 1000 * (cpu1 - cpu0) / frames, "fps": frames / (t1 - t0), "cpu": 100 * (cpu1 - cpu0) / (t1 - t0),
                "upload": (bytes1 - bytes0) / frames}

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def xdo(*commands):
    return ["xdotool"] + [str(c) for c in commands]


def sweep(seconds, x0, x1, y, button=None, step=3, pause=0.008):
    """One xdotool run moving the pointer between x0 and x1 along row y for about `seconds`."""
    commands = ["mousemove", x0, y]
    if button:
        commands += ["mousedown", button]
    x, direction, spent = x0, step, 0.0
    while spent < seconds + 0.6:
        x += direction
        if x >= x1 or x <= x0:
            direction = -direction
        commands += ["mousemove", x, y, "sleep", pause]
        spent += pause + 0.001
    if button:
        commands += ["mouseup", button]
    return xdo(*commands)


def wheel(seconds, x, y, pause=0.12):
    commands = ["mousemove", x, y]
    spent, up = 0.0, True
    while spent < seconds + 0.6:
        commands += ["click", 4 if up else 5, "sleep", pause]
        up = not up
        spent += pause
    return xdo(*commands)


def environment(scene, scale):
    env = dict(os.environ)
    for name in ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    env.update(SCENES[scene])
    env["QT_SCALE_FACTOR"] = str(scale)
    env["CELLORA_FRAME_LOG"] = "1"
    return env


def place(session, scale):
    window = session.window()
    width, height = LOGICAL[0] * scale, LOGICAL[1] * scale
    subprocess.run(xdo("windowmove", window, 0, 0, "windowsize", window, width, height), check=True)
    return width, height


def floor(build, mode, scene, scale, seconds):
    width, height = LOGICAL
    session = Session([os.path.join(build, "bench", "frame_floor"), mode, str(width), str(height)],
                      environment(scene, scale))
    try:
        place(session, scale)
        time.sleep(1.5)
        result = session.measure(seconds)
        result["peak"] = session.peak_mib()
        return result
    finally:
        session.stop()


def shot(shots, name):
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False)


def game(program, data, picture, scene, scale, seconds, shots=None):
    session = Session([program, "--data-dir", data, "--route", "/paint/" + picture],
                      environment(scene, scale))
    try:
        width, height = place(session, scale)
        time.sleep(8)  # the picture, the sprites and the page's slide
        label = f"{picture}-{scene}-{scale}"
        shot(shots, label + "-open")
        # Find zooms to a cell of the selected colour (the first) with the numbers shown; that
        # colour's block of 16 x 16 cells lies right of and below it, and the drag paints there.
        subprocess.run(xdo("mousemove", int(width * 0.3), int(height * 0.3), "key", "f"), check=True)
        found = time.time()
        time.sleep(1.5)
        results = {}
        x0, x1, row = int(width * 0.50), int(width * 0.70), int(height * 0.62)
        results["drag"] = session.measure(seconds, sweep(seconds, x0, x1, row, button=1, step=3 * scale))
        shot(shots, label + "-painted")
        time.sleep(max(1.0, found + 7 - time.time()))  # the finder's ring is over
        results["rest"] = session.measure(seconds)
        results["pan"] = session.measure(seconds, sweep(seconds, x0, x1, row, button=3, step=4 * scale))
        results["zoom"] = session.measure(seconds, wheel(seconds, x0, row))
        shot(shots, label + "-end")
        results["peak"] = session.peak_mib()
        notes = [line for line in session.lines if "cellora:" in line]
        results["notes"] = notes[:3]
        results["software"] = any("software scene graph" in line for line in notes)
        return results
    finally:
        session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--side", default="512")
    parser.add_argument("--scene", default="default,opengl,software")
    parser.add_argument("--scale", default="1,2")
    parser.add_argument("--game", help="another build of the game to measure (the floors come from BUILD_DIR)")
    parser.add_argument("--shots", help="a folder for screenshots of each session")
    args = parser.parse_args()
    if not os.environ.get("CELLORA_FRAMES_UNDER_XVFB"):
        # A virtual X server of its own for every scene graph and ratio.
        print("case                         | ms CPU/frame |  fps | CPU % | floor ms | ratio | KiB to textures/frame | peak MiB (floor)")
        sys.stdout.flush()
        env = dict(os.environ, CELLORA_FRAMES_UNDER_XVFB="1")
        status = 0
        for scene in args.scene.split(","):
            for scale in args.scale.split(","):
                argv = [a for a in sys.argv]
                argv += ["--scene", scene, "--scale", scale]
                status |= subprocess.call(["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN}", sys.executable] + argv, env=env)
        return status
    build = os.path.abspath(args.build)
    for side in args.side.split(","):
        data = tempfile.mkdtemp(prefix="cellora-frames-")
        try:
            if subprocess.call([os.path.join(build, "bench", "ui_memory_bench"), "--prepare", data, side]) != 0:
                print("could not prepare the picture", file=sys.stderr)
                return 1
            for scene in args.scene.split(","):
                for scale in (int(s) for s in args.scale.split(",")):
                    state = os.path.join(data, "cellora")
                    for leftover in ("state.json", "state.json.bak"):
                        if os.path.exists(os.path.join(state, leftover)):
                            os.remove(os.path.join(state, leftover))
                    results = game(args.game or os.path.join(build, "cellora"), data, "memory-" + side, scene, scale, args.seconds, args.shots)
                    # The floors on the scene graph the game drew with.
                    drawn = "software" if scene == "default" and results["software"] else scene
                    rect = floor(build, "rect", drawn, scale, args.seconds)
                    texpan = floor(build, "texpan", drawn, scale, args.seconds)
                    label = f"{side}, {scene}, ratio {scale}"
                    for note in results["notes"]:
                        print(f"  ({label}) {note}")
                    for name in ("rest", "drag", "pan", "zoom"):
                        r = results[name]
                        base = rect if name == "rest" else texpan
                        print(f"{label + ' ' + name:28} | {r['ms']:12.2f} | {r['fps']:4.0f} | {r['cpu']:5.0f} | "
                              f"{base['ms']:8.2f} | {r['ms'] / base['ms']:5.2f} | {r['upload'] / 1024:21.1f} |")
                    print(f"{label + ' peak':28} | {'':12} | {'':4} | {'':5} | {'':8} | "
                          f"{results['peak'] / texpan['peak']:5.2f} | {'':21} | {results['peak']:.0f} ({texpan['peak']:.0f})")
                    sys.stdout.flush()
        finally:
            shutil.rmtree(data, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
