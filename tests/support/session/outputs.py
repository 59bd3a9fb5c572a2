"""The outputs of a Wayland session as a client sees them (wayland-info),
and waiting until they are what the setup asked for."""

import re
from types import SimpleNamespace

from .processes import StartError, Timeout, wait_for


def read_outputs(text):
    """The outputs in wayland-info's text: for each wl_output its name, mode
    (device pixels), integer scale, and xdg_output logical size (None when
    the compositor offers no xdg_output); fractional: whether the compositor
    offers wp_fractional_scale_manager_v1, the true scale of a surface."""
    blocks = re.split(r"^interface: ", text, flags=re.M)
    fractional = any(block.startswith("'wp_fractional_scale_manager_v1'") for block in blocks)
    outputs, logical = {}, {}
    for block in blocks:
        global_name = re.search(r"name:\s*(\d+)\s*$", block.splitlines()[0]) if block else None
        if block.startswith("'wl_output'") and global_name:
            scale = re.search(r"scale: (\d+)", block)
            modes = re.findall(r"width: (\d+) px, height: (\d+) px, refresh: [^\n]*\n\s*flags: ([^\n]*)", block)
            current = [(int(w), int(h)) for w, h, flags in modes if "current" in flags]
            name = re.search(r"^\s*name: (.*)$", block.split("\n", 1)[1] if "\n" in block else "", re.M)
            outputs[int(global_name.group(1))] = SimpleNamespace(
                name=name.group(1).strip() if name else None, mode=current[0] if current else None,
                scale=int(scale.group(1)) if scale else None, logical=None, fractional=fractional)
        elif block.startswith("'zxdg_output_manager_v1'"):
            for output, width, height in re.findall(
                    r"output: (\d+)[\s\S]*?logical_width: (\d+), logical_height: (\d+)", block):
                logical[int(output)] = (int(width), int(height))
    for number, size in logical.items():
        if number in outputs:
            outputs[number].logical = size
    return list(outputs.values())


def outputs(session):
    """The outputs as wayland-info reads them (see read_outputs)."""
    info = session.run(["wayland-info"], capture_output=True, text=True, timeout=30)
    return read_outputs(info.stdout) if info.returncode == 0 else []


def wait_for_output(session):
    """Waits until the output has the mode and scale asked for, as a client
    sees them: compositors apply their configuration after they first
    accept clients."""
    setup = session.setup
    want = tuple(int(side) for side in setup.screen.split("x"))
    scale = getattr(setup, "scale", None)
    physical = getattr(setup, "layout", None) == "physical"

    def ready():
        found = outputs(session)
        if len(found) != 1:
            return None
        output = found[0]
        if scale is None:
            return output  # cage has neither a size nor a scale to choose
        logical = output.logical or output.mode
        if physical:
            return output if output.mode == want and output.scale == scale else None
        return output if output.mode == want and abs(output.mode[0] / logical[0] - scale) < 1e-6 else None

    what = f"{setup.name}'s output at {setup.screen}" + (f", scale {scale:g}" if scale is not None else "")
    try:
        wait_for(what, ready, 30, 0.05)
    except Timeout as error:
        raise StartError(f"{error}; it has {outputs(session)}" + session.log_tail(setup.name)) from None
