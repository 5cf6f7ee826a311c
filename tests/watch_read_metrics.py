"""Reads a metrics file with Prometheus' own Python client and prints its samples as JSON.

Exits 77 when the client (Debian: python3-prometheus-client) is not installed.
"""
import json
import sys

try:
    from prometheus_client.parser import text_string_to_metric_families
except ImportError:
    sys.exit(77)

with open(sys.argv[1], encoding="utf-8", errors="strict", newline="") as f:
    text = f.read()
samples = []
for family in text_string_to_metric_families(text):
    for s in family.samples:
        samples.append({"family": family.name, "type": family.type, "name": s.name,
                        "labels": s.labels, "value": s.value, "timestamp": s.timestamp})
json.dump(samples, sys.stdout)
