"""The fonts of a Photoshop document's text layers as an independent reader sees them."""
import sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
names = set()
for layer in psd.descendants():
    if layer.kind != 'type':
        continue
    fontset = layer.resource_dict['FontSet']
    runs = layer.engine_dict['StyleRun']['RunArray']
    for run in runs:
        i = run['StyleSheet']['StyleSheetData'].get('Font')
        if i is not None:
            names.add(str(fontset[int(i)]['Name']).strip("'"))
for n in sorted(names):
    print(n)
