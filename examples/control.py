#!/usr/bin/env python3
# Drives the face from a program on the same device, with no dongle: start the face with
#   scripts/run.sh --control face.sock
# and then, beside it,
#   python3 examples/control.py face.sock
# Each command is one line; the face answers each with "ok" (a get adds the values read) or
# one "error: ..." line. A ROS node or any other program does the same over the same socket.
import socket
import sys
import time

path = sys.argv[1] if len(sys.argv) > 1 else "face.sock"
face = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
for attempt in range(100):  # the face makes its socket as it starts
    try:
        face.connect(path)
        break
    except (FileNotFoundError, ConnectionRefusedError):
        time.sleep(0.1)
else:
    sys.exit(f"no face answers on {path}")
lines = face.makefile("rw")


def send(command):
    lines.write(command + "\n")
    lines.flush()
    answer = lines.readline().strip()
    print(f"{command:24} -> {answer}")
    return answer


send("mood happy 0.8")             # an emotion's weight, 0..1
send("look 0.5 0.2")               # both eyes to the right and a little up
send("colour iris #20e060")        # iris, eyelid, eyeball or pupil
send("sound boing")
send("blink left")
battery = send("get battery")      # "ok 87": the battery in percent, as a dongle reads it
if send("mood hapy").startswith("error"):   # a bad line changes nothing and the face goes on
    send("look 0 0")
