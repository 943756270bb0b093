# Runs an independent file checker (pngcheck, gifsicle) and passes on its output and exit status;
# exits 77 when the checker is not installed. Usage: tool_check.py TOOL ARGS...
import shutil
import subprocess
import sys

if shutil.which(sys.argv[1]) is None:
    print(f"{sys.argv[1]} is not installed (scripts/setup installs it)")
    sys.exit(77)
r = subprocess.run(sys.argv[1:], capture_output=True, text=True)
print(r.stdout + r.stderr)
sys.exit(r.returncode)
