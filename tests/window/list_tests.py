"""Prints the unittest ids ("Class.method") of one test file, one a line.

CMake runs this at configure time so that every in-window test becomes its own
CTest entry without a second list to keep in step with the files.
"""

import importlib.util
import sys
import unittest
from pathlib import Path


def test_ids(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from test_ids(item)
        else:
            yield item.id().split(".", 1)[1]


def main(path):
    path = Path(path).resolve()
    sys.path.insert(0, str(path.parent))
    spec = importlib.util.spec_from_file_location(path.stem, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    for test_id in test_ids(unittest.defaultTestLoader.loadTestsFromModule(module)):
        print(test_id)


if __name__ == "__main__":
    main(sys.argv[1])
