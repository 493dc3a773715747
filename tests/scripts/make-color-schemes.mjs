// Writes the reference colour schemes the shell's scheme generator is checked
// against, from an independent implementation of the same colour science.
// Run from a folder where `npm install @material/material-color-utilities@0.3.0`
// was done:  node make-color-schemes.mjs > ../fixtures/shell/color-schemes.json
import {
    Hct, SchemeTonalSpot, MaterialDynamicColors, Blend, TonalPalette,
} from '@material/material-color-utilities';

const seeds = [
    0xFF013C6B, 0xFF6750A4, 0xFFB3261E, 0xFF4CAF50, 0xFFFFEB3B, 0xFF00BCD4,
    0xFFFF9800, 0xFF9C27B0, 0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF3F51B5,
    0xFFE91E63, 0xFF795548, 0xFF0000FF, 0xFF00FF00,
];
const roles = [
    'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
    'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
    'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
    'error', 'onError', 'errorContainer', 'onErrorContainer',
    'background', 'onBackground', 'surface', 'onSurface',
    'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
    'surfaceContainerHigh', 'surfaceContainerHighest',
    'surfaceVariant', 'onSurfaceVariant', 'outline', 'outlineVariant',
    'inverseSurface', 'inverseOnSurface', 'inversePrimary', 'shadow', 'scrim',
];
const hex = (argb) => '#' + (argb >>> 0).toString(16).padStart(8, '0');

const schemes = [];
for (const seed of seeds) {
    for (const isDark of [false, true]) {
        const scheme = new SchemeTonalSpot(Hct.fromInt(seed), isDark, 0.0);
        const values = {};
        for (const role of roles)
            values[role] = hex(MaterialDynamicColors[role].getArgb(scheme));
        schemes.push({ seed: hex(seed), dark: isDark, roles: values });
    }
}

const tones = [];
for (const [hue, chroma] of [[0, 0], [27.5, 36], [120, 16], [210, 48], [300, 100], [75, 200]]) {
    const palette = TonalPalette.fromHueAndChroma(hue, chroma);
    for (const tone of [0, 5, 10, 20, 35, 50, 65, 80, 90, 95, 98, 100])
        tones.push({ hue, chroma, tone, argb: hex(palette.tone(tone)) });
}

const harmonized = [];
for (const [design, source] of [[0xFFB3261E, 0xFF013C6B], [0xFF013C6B, 0xFF4CAF50], [0xFF6750A4, 0xFF6750A4],
    [0xFFFF9800, 0xFF3F51B5], [0xFF00BCD4, 0xFFE91E63]])
    harmonized.push({ design: hex(design), source: hex(source), argb: hex(Blend.harmonize(design, source)) });

console.log(JSON.stringify({ schemes, tones, harmonized }, null, 1));
