#!/usr/bin/env python3
"""The reference for bench_workbook: reads the first sheet of an xlsx with
openpyxl in read-only mode, touching every cell. Prints the cell count, the
wall seconds and the CPU seconds."""
import sys
import time

import openpyxl

wall, cpu = time.perf_counter(), time.process_time()
workbook = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = 0
for row in workbook.worksheets[0].iter_rows(values_only=True):
    cells += len(row)
workbook.close()
print(cells, time.perf_counter() - wall, time.process_time() - cpu)
