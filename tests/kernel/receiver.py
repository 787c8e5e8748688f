#!/usr/bin/python3
"""The clicker's receiver 0c45:8206 as a real USB device, inside the test
machine: a configfs HID gadget on dummy_hcd's virtual bus, taken by usbhid as
a plugged-in receiver is, with the USB device above its HID device.

Usage (as root): receiver.py MODE READY
  hold   plug in, write the hidraw node to READY, stay until SIGTERM, unplug
  play   plug in (node to READY); once told that the application has the
         node open (SIGUSR1), be the clicker: status reports, the identity
         whenever asked for it, and once the application asks no more, a
         laser press and release; then stay until SIGTERM and unplug.
         (The host takes input reports only while the node is open: one
         written before would wait in the gadget.)
         Writes each step to standard output.
Only the standard library.
"""
import glob
import os
import select
import signal
import sys
import time

VENDOR, PRODUCT = 0x0C45, 0x8206
# Vendor page 0xFF00, usage 1, no report numbers: 9 bytes in, 8 out.
DESCRIPTOR = bytes.fromhex("06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 09 09 01 81 02"
                           " 95 08 09 01 91 02 C0")
GADGET = "/sys/kernel/config/usb_gadget/presenter-test"
CLICKER_ID = 0x12345678
FIRMWARE = 0x17


class Stop(Exception):
    pass


def say(*words):
    print("receiver:", *words, flush=True)


def write(path, value):
    with open(path, "wb" if isinstance(value, bytes) else "w") as f:
        f.write(value)


def node_of_receiver(deadline):
    """/dev/hidrawN of the HID device 0c45:8206, found by its uevent."""
    wanted = "HID_ID=0003:%08X:%08X" % (VENDOR, PRODUCT)
    while time.monotonic() < deadline:
        for link in glob.glob("/sys/class/hidraw/hidraw*"):
            try:
                with open(link + "/device/uevent") as f:
                    if wanted in f.read().splitlines():
                        node = "/dev/" + os.path.basename(link)
                        if os.path.exists(node):
                            return node
            except OSError:
                pass
        time.sleep(0.05)
    return None


class Gadget:
    def __init__(self):
        os.makedirs(GADGET + "/strings/0x409")
        write(GADGET + "/idVendor", "0x%04x" % VENDOR)
        write(GADGET + "/idProduct", "0x%04x" % PRODUCT)
        write(GADGET + "/bcdUSB", "0x0200")
        write(GADGET + "/strings/0x409/product", "USB Receiver")
        os.makedirs(GADGET + "/configs/c.1")
        function = GADGET + "/functions/hid.usb0"
        os.makedirs(function)
        write(function + "/protocol", "0")
        write(function + "/subclass", "0")
        write(function + "/report_length", "9")
        write(function + "/report_desc", DESCRIPTOR)
        os.symlink(function, GADGET + "/configs/c.1/hid.usb0")
        write(GADGET + "/UDC", os.listdir("/sys/class/udc")[0])
        deadline = time.monotonic() + 10
        while not os.path.exists("/dev/hidg0") and time.monotonic() < deadline:
            time.sleep(0.05)
        self.fd = os.open("/dev/hidg0", os.O_RDWR | os.O_NONBLOCK)

    def unplug(self):
        os.close(self.fd)
        write(GADGET + "/UDC", "\n")
        os.remove(GADGET + "/configs/c.1/hid.usb0")
        for folder in ("configs/c.1", "functions/hid.usb0", "strings/0x409", ""):
            os.rmdir(os.path.join(GADGET, folder))
        say("unplugged")

    def send(self, report, seconds=2.0):
        """One input report; the host takes it only while it polls, that is
        while someone has the node open. False when it was not taken."""
        _, writable, _ = select.select([], [self.fd], [], seconds)
        if not writable:
            return False
        try:
            os.write(self.fd, report)
            return True
        except BlockingIOError:
            return False

    def receive(self, seconds):
        """The next output report, or None after the given time."""
        readable, _, _ = select.select([self.fd], [], [], seconds)
        return os.read(self.fd, 64) if readable else None


# The receiver's wire format, from the clicker's side: byte 3 carries the
# key, every other byte is XORed with it, byte 8 is the sum of the plain
# bytes 0-7. Output reports: byte 6 carries the key, byte 7 the sum of 0-5.

def scramble(plain, key):
    report = bytearray(plain)
    report[3] = key
    report[8] = sum(report[:8]) & 0xFF
    for i in range(9):
        if i != 3:
            report[i] ^= key
    report[3] = ~(((key << 4) | (key >> 4)) & 0xFF) & 0xFF
    return bytes(report)


def unscramble(report):
    plain = bytearray(report[:8])
    key = ~plain[6] & 0xFF
    for i in range(8):
        if i != 6:
            plain[i] ^= key
    return bytes(plain), (sum(plain[:6]) & 0xFF) == plain[7]


def play(gadget):
    key = 0x2E
    status = scramble(bytes([0xA5, 0x00, 8, 0, 0, 0, 0, 0, 0]), key)
    identity = scramble(bytes([0xA3, FIRMWARE, 0, 0]) + CLICKER_ID.to_bytes(4, "little") + b"\0", key)
    press = scramble(bytes([0xA1, 0x01, 0, 0, 5, 0xFB, 0, 0, 0]), key)
    release = scramble(bytes([0xA1, 0x00, 0, 0, 0, 0, 0, 0, 0]), key)
    while True:
        gadget.send(status)
        report = gadget.receive(1.0)
        if report is None:
            continue
        # usbhid hands the output report over without its report number.
        plain, sound = unscramble(report[1:] if len(report) == 9 else report)
        say("output", plain.hex(" "), "checksum", "ok" if sound else "BAD")
        if not sound or plain[0] != 0x5A:
            continue
        if plain[1] & 0x20:
            say("identity: firmware 0x%02X, clicker 0x%08X" % (FIRMWARE, CLICKER_ID),
                "sent" if gadget.send(identity) else "NOT TAKEN")
        else:
            say("laser press", "sent" if gadget.send(press) else "NOT TAKEN")
            say("laser release", "sent" if gadget.send(release) else "NOT TAKEN")
            return


def main(mode, ready):
    def stop(*_):
        raise Stop()

    signal.signal(signal.SIGTERM, stop)
    opened = []
    signal.signal(signal.SIGUSR1, lambda *_: opened.append(True))
    gadget = Gadget()
    try:
        node = node_of_receiver(time.monotonic() + 20)
        say("plugged in as", node)
        write(ready + ".part", node or "")
        os.rename(ready + ".part", ready)
        if mode == "play":
            while not opened:
                signal.pause()
            say("the application has the node")
            play(gadget)
        while True:
            signal.pause()
    except Stop:
        pass
    finally:
        gadget.unplug()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
