-- The usage, theme and category tags supplied with the application (ids below 10000).
-- INSERT OR IGNORE keeps the script safe to run again on an upgraded library.
INSERT OR IGNORE INTO tagging_usages (usageID, isVelmora, velmoraID, sorting, name) VALUES
 (1, 1, 1, 1, 'Body Text'), (2, 1, 2, 2, 'Headlines'), (3, 1, 3, 3, 'Display'),
 (4, 1, 4, 4, 'Logos'), (5, 1, 5, 5, 'Signage'), (6, 1, 6, 6, 'Screen'),
 (7, 1, 7, 7, 'Web'), (8, 1, 8, 8, 'Print'), (9, 1, 9, 9, 'Packaging'),
 (10, 1, 10, 10, 'Small Sizes'), (11, 1, 11, 11, 'Forms and Tables'), (12, 1, 12, 12, 'Code');
INSERT OR IGNORE INTO tagging_themes (themeID, isVelmora, velmoraID, sorting, name) VALUES
 (1, 1, 1, 1, 'Classic'), (2, 1, 2, 2, 'Modern'), (3, 1, 3, 3, 'Elegant'),
 (4, 1, 4, 4, 'Playful'), (5, 1, 5, 5, 'Technical'), (6, 1, 6, 6, 'Vintage'),
 (7, 1, 7, 7, 'Friendly'), (8, 1, 8, 8, 'Formal'), (9, 1, 9, 9, 'Bold'),
 (10, 1, 10, 10, 'Handmade'), (11, 1, 11, 11, 'Corporate'), (12, 1, 12, 12, 'Festive');
INSERT OR IGNORE INTO tagging_categories (categoryID, isVelmora, velmoraID, sorting, name) VALUES
 (1, 1, 1, 1, 'Serif'), (2, 1, 2, 2, 'Sans Serif'), (3, 1, 3, 3, 'Slab Serif'),
 (4, 1, 4, 4, 'Script'), (5, 1, 5, 5, 'Handwriting'), (6, 1, 6, 6, 'Blackletter'),
 (7, 1, 7, 7, 'Monospaced'), (8, 1, 8, 8, 'Decorative'), (9, 1, 9, 9, 'Symbol'),
 (10, 1, 10, 10, 'Stencil'), (11, 1, 11, 11, 'Typewriter'), (12, 1, 12, 12, 'Pixel');
