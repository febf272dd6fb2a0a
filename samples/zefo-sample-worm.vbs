ZEFO synthetic sample: harmless text that stands in for a script worm.
ZEFO synthetic sample: harmless text that stands in for a script worm.
ZEFO synthetic sample: harmless text that stands in for a script worm.
ZEFO synthetic sample: harmless text that stands in for a script worm.
ZEFO synthetic sample: harmless text that stands in for a script worm.
ZEFO synthetic sample: harmless text that stands in for a script worm.
ZEFO synthetic sample: harmless text that stands in for a script worm.
ZEFO synthetic sample: harmless text that stands in for a script worm.
