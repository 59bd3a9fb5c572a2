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
            for entry in block.split("xdg_output_v1")[1:]:
                output = re.search(r"output: (\d+)", entry)
                extent = re.search(r"logical_width: (\d+), logical_height: (\d+)", entry)
                name = re.search(r"name: '([^']*)'", entry)
                if output and extent:
                    logical[int(output.group(1))] = ((int(extent.group(1)), int(extent.group(2))),
                                                     name.group(1) if name else None)
    # Before wl_output 4 the name comes from the xdg_output alone.
    for number, (size, name) in logical.items():
        if number in outputs:
            outputs[number].logical = size
            outputs[number].name = outputs[number].name or name
    return list(outputs.values())


def outputs(session):
    """The outputs as wayland-info reads them (see read_outputs)."""
    info = session.run(["wayland-info"], capture_output=True, text=True, timeout=30)
    return read_outputs(info.stdout) if info.returncode == 0 else []


def true_scale(output):
    """Device pixels per logical pixel of an output, as the compositor was
    given it: its whole wl_output scale where the logical size is the mode
    (mutter's physical layout) or unknown; else the multiple of 1/120 (the
    unit of wp_fractional_scale_v1) that gives the logical size back, across
    and down, from the mode turned as the logical size is, within the pixel
    the compositor cut (2560 at 1.5 is 1706 logical pixels, not 1706.67)."""
    logical = output.logical
    if not logical or tuple(logical) == tuple(output.mode):
        return output.scale
    mode = output.mode
    if (mode[0] > mode[1]) != (logical[0] > logical[1]):
        mode = (mode[1], mode[0])
    nearest = round(mode[0] / logical[0] * 120)
    for steps in (nearest, nearest - 1, nearest + 1):
        scale = steps / 120
        if steps > 0 and all(abs(side / scale - cut) < 1 for side, cut in zip(mode, logical)):
            return int(scale) if scale.is_integer() else scale
    return mode[0] / logical[0]


def wait_for_output(session):
    """Waits until every output has the mode and scale asked for, as a
    client sees them: compositors apply their configuration after they
    first accept clients."""
    setup = session.setup
    scale = getattr(setup, "scale", None)
    physical = getattr(setup, "layout", None) == "physical"
    wanted = setup.outputs() if hasattr(setup, "outputs") else [(None, setup.screen, scale, "normal")]

    def matches(output, mode, scale):
        if scale is None:
            return True  # cage has neither a size nor a scale to choose
        if output.mode != tuple(int(side) for side in mode.split("x")):
            return False
        return output.scale == scale if physical else abs(true_scale(output) - scale) < 1e-9

    def ready():
        found = outputs(session)
        if len(found) != len(wanted):
            return None
        # An output the setup names is found by its name, another by being
        # as asked (mutter names its virtual monitors itself).
        left = list(found)
        for name, mode, scale, _ in wanted:
            output = next((o for o in left if (o.name == name if name else matches(o, mode, scale))), None)
            if output is None or not matches(output, mode, scale):
                return None
            left.remove(output)
        return found

    what = (f"{setup.name}'s outputs: " + ", ".join(f"{mode}" + (f" at {scale:g}" if scale is not None else "")
                                                    for _, mode, scale, _ in wanted))
    try:
        wait_for(what, ready, 30, 0.05)
    except Timeout as error:
        raise StartError(f"{error}; it has {outputs(session)}" + session.log_tail(setup.name)) from None
