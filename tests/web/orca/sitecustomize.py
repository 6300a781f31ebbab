"""Loaded by Python at start-up when this folder is on PYTHONPATH (the
screen-reader test puts it there for Orca alone): Orca's debug log, the file
named by CALCOMB_ORCA_LOG, is written line by line, so that the test reads
each utterance as soon as it is logged and nothing is lost when Orca is
stopped. Python would otherwise buffer the file in blocks."""
import builtins
import os

_log = os.environ.get("CALCOMB_ORCA_LOG")
if _log:
    _open = builtins.open

    def _open_line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
        if "w" in mode and isinstance(file, str) and os.path.abspath(file) == os.path.abspath(_log):
            buffering = 1
        return _open(file, mode, buffering, *args, **kwargs)

    builtins.open = _open_line_buffered
