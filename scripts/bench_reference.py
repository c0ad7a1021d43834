"""The reference of the installation benchmarks: every file of a disk set
expanded with `lzw unpack` (stored files, "!" in the name, the first byte
of the stream naming the replaced character) or copied with `cp -p`."""
import os
import shutil
import subprocess
import time


def unpack_and_copy(bin_dir, disks, ref):
    """Fills an empty folder ref from the disks; returns the seconds it took."""
    shutil.rmtree(ref, ignore_errors=True)
    os.makedirs(ref)
    t = time.perf_counter()
    for disk in disks:
        for name in sorted(os.listdir(disk)):
            if name.startswith("."):
                continue
            src = os.path.join(disk, name)
            if "!" in name:
                with open(src, "rb") as f:
                    first = f.read(1).decode("latin-1")
                subprocess.run([os.path.join(bin_dir, "lzw"), "unpack", src,
                                os.path.join(ref, name.replace("!", first, 1))], check=True)
            else:
                subprocess.run(["cp", "-p", src, os.path.join(ref, name)], check=True)
    return time.perf_counter() - t
