-- Sample data of the pubs database, written for this suite. Plain SQL that SQLite and
-- PostgreSQL both accept; running it twice adds nothing. Account balances are in cents.
INSERT INTO authors (au_id, au_lname, au_fname, phone, address, city, state, zip, contract) VALUES
    ('102-45-7731', 'Ashby', 'Miriam', '415 555-0132', '14 Larkspur Lane', 'Berkeley', 'CA', '94705', TRUE),
    ('118-62-3004', 'Brennan', 'Colm', '415 555-0178', '900 Harbor Way', 'Oakland', 'CA', '94612', TRUE),
    ('127-90-4518', 'O''Leary', 'Siobhan', '408 555-0121', '3 Mill Race Road', 'San Jose', 'CA', '95128', TRUE),
    ('145-33-8820', 'Castellanos', 'Inés', '650 555-0199', '221 Alameda Real', 'Menlo Park', 'CA', '94025', FALSE),
    ('163-07-2291', 'Dunmore', 'Rupert', '801 555-0140', '77 Canyon Street', 'Salt Lake City', 'UT', '84152', TRUE),
    ('176-58-6643', 'Eriksen', 'Tove', '503 555-0163', '5 Alder Court', 'Portland', 'OR', '97201', TRUE),
    ('189-21-9052', 'Fairweather', 'Lionel', '219 555-0107', NULL, 'Gary', 'IN', '46403', FALSE),
    ('204-76-1187', 'Gallagher', 'Nora', '301 555-0185', '1600 Quarry Hill', 'Rockville', 'MD', '20853', TRUE),
    ('217-44-5530', 'Hartigan', 'Desmond', '615 555-0112', '48 Belmont Row', 'Nashville', 'TN', '37215', TRUE),
    ('231-85-0476', 'Iwasaki', 'Emi', '415 555-0154', '3309 Cable Terrace', 'San Francisco', 'CA', '94130', TRUE),
    ('248-13-7769', 'Jablonski', 'Piotr', '312 555-0119', '12 Lakeshore Drive', 'Chicago', 'IL', '60611', FALSE),
    ('259-60-3318', 'Kowalczyk', 'Zofia', '913 555-0171', '600 Prairie Avenue', 'Lawrence', 'KS', '66044', TRUE),
    ('266-39-8802', 'Lindqvist', 'Åsa', '707 555-0128', '19 Vineyard Loop', 'Vacaville', 'CA', '95688', TRUE),
    ('274-92-4105', 'Müller', 'Jürgen', '415 555-0193', '77 Brücke Street', 'Palo Alto', 'CA', '94301', TRUE),
    ('283-17-6634', 'Nakamura', 'Hiroshi', '510 555-0136', '88 Orchard Grove', 'Walnut Creek', 'CA', '94595', FALSE),
    ('295-54-2297', 'Okonkwo', 'Chidi', '617 555-0147', '402 Beacon Close', 'Boston', 'MA', '02116', TRUE),
    ('306-28-9940', 'Pemberton', 'Agatha', '503 555-0102', '9 Rose Garden Way', 'Corvallis', 'OR', '97330', TRUE),
    ('318-71-5063', 'Quintero', 'Rafael', '505 555-0158', '1201 Adobe Road', 'Santa Fe', 'NM', '87501', TRUE),
    ('327-05-1486', 'Ravensworth', 'Cecily', '801 555-0165', '33 Temple Square', 'Provo', 'UT', '84601', FALSE),
    ('339-62-7721', 'Sørensen', 'Bjørn', '206 555-0124', '150 Ferry Landing', 'Seattle', 'WA', '98104', TRUE),
    ('348-19-3357', 'Thibodeaux', 'Marcel', '504 555-0181', '7 Bayou Lane', 'New Orleans', 'LA', '70116', TRUE),
    ('356-84-0092', 'Underhill', 'Prudence', '415 555-0116', '60 Telegraph Place', 'San Francisco', 'CA', '94133', TRUE),
    ('367-40-6618', 'Vasquez-Ortiz', 'Lucía', '408 555-0172', '2 Mission Plaza', 'San Jose', 'CA', '95113', TRUE),
    ('378-23-4479', 'Whitcombe', 'Alaric', '617 555-0188', '18 Harvard Yard', 'Cambridge', 'MA', '02138', FALSE),
    ('389-67-2230', 'Yellowhorse', 'Dana', '602 555-0139', '455 Mesa Verde', 'Phoenix', 'AZ', '85004', TRUE),
    ('395-08-8814', 'Zielińska', 'Małgorzata', '916 555-0150', '10 Capitol Mall', 'Sacramento', 'CA', '95814', TRUE)
ON CONFLICT DO NOTHING;

INSERT INTO publishers (pub_id, pub_name, city, state, country) VALUES
    ('0736', 'Harbor Lantern Press', 'Boston', 'MA', 'USA'),
    ('0877', 'Bluestem Books', 'Washington', 'DC', 'USA'),
    ('1389', 'Algorithmic Orchard', 'Berkeley', 'CA', 'USA'),
    ('1622', 'Five Rivers Editions', 'Chicago', 'IL', 'USA'),
    ('1756', 'Ramsgate & Finch', 'Dallas', 'TX', 'USA'),
    ('9901', 'Verlag Nordlicht', 'München', NULL, 'Germany'),
    ('9952', 'Scriveners'' Hall', 'New York', 'NY', 'USA')
ON CONFLICT DO NOTHING;

INSERT INTO titles (title_id, title, type, pub_id, royalty, ytd_sales, pubdate) VALUES
    ('BU1032', 'Ledgers Without Tears', 'business', '1389', 10, 4095, '1991-06-12'),
    ('BU1111', 'Cooking the Quarterly Books', 'business', '1389', 10, 3876, '1991-06-09'),
    ('BU2075', 'Thriving on a Shoestring', 'business', '0736', 24, 18722, '1991-06-30'),
    ('BU7832', 'Straight Talk on Compound Interest', 'business', '1389', 10, 4095, '1991-06-22'),
    ('MC2222', 'Suppers of the Silver Coast', 'mod_cook', '0877', 12, 2032, '1991-06-09'),
    ('MC3021', 'The Patient Microwave', 'mod_cook', '0877', 24, 22246, '1991-06-18'),
    ('PC1035', 'Neither Here Nor Server', 'popular_comp', '1389', 16, 8780, '1991-06-30'),
    ('PC8888', 'Secrets of the Quiet Valley', 'popular_comp', '1389', 10, 4095, '1994-06-12'),
    ('PS1372', 'Fear of Blank Pages', 'psychology', '0877', 10, 375, '1991-10-21'),
    ('PS2091', 'Moods of the Modern Commuter', 'psychology', '0736', 12, 2045, '1991-06-15'),
    ('PS3333', 'Starving for Conversation', 'psychology', '0736', 10, 4072, '1991-06-12'),
    ('PS7777', 'Small Steps, Long Roads', 'psychology', '0736', 10, 3336, '1991-06-12'),
    ('TC3218', 'Onions, Leeks and Garlic', 'trad_cook', '0877', 10, 375, '1991-10-21'),
    ('TC4203', 'Fifty Years of Sunday Bread', 'trad_cook', '0877', 14, 15096, '1991-06-12'),
    ('TC7777', 'Sushi, Anyone?', 'trad_cook', '0877', 10, 4095, '1991-06-12'),
    ('NV0001', 'Nordlicht: Ein Winterbuch', 'fiction', '9901', 12, 950, '1995-01-20')
ON CONFLICT DO NOTHING;

INSERT INTO titleauthor (au_id, title_id, au_ord, royaltyper) VALUES
    ('102-45-7731', 'BU1032', 1, 60),
    ('189-21-9052', 'BU1032', 2, 40),
    ('118-62-3004', 'BU1111', 1, 60),
    ('259-60-3318', 'BU1111', 2, 40),
    ('127-90-4518', 'BU2075', 1, 100),
    ('102-45-7731', 'BU7832', 1, 100),
    ('145-33-8820', 'MC2222', 1, 100),
    ('163-07-2291', 'MC3021', 1, 75),
    ('176-58-6643', 'MC3021', 2, 25),
    ('204-76-1187', 'PC1035', 1, 100),
    ('217-44-5530', 'PC8888', 1, 75),
    ('231-85-0476', 'PC8888', 2, 25),
    ('248-13-7769', 'PS1372', 1, 75),
    ('266-39-8802', 'PS1372', 2, 25),
    ('274-92-4105', 'PS2091', 1, 50),
    ('283-17-6634', 'PS2091', 2, 50),
    ('295-54-2297', 'PS3333', 1, 100),
    ('306-28-9940', 'PS7777', 1, 100),
    ('318-71-5063', 'TC3218', 1, 100),
    ('327-05-1486', 'TC4203', 1, 40),
    ('339-62-7721', 'TC4203', 2, 30),
    ('348-19-3357', 'TC4203', 3, 30),
    ('356-84-0092', 'TC7777', 1, 40),
    ('367-40-6618', 'TC7777', 2, 30),
    ('274-92-4105', 'TC7777', 3, 30),
    ('339-62-7721', 'NV0001', 1, 100)
ON CONFLICT DO NOTHING;

INSERT INTO Accounts (AccountId, Name, Balance) VALUES
    (1, 'Ann Able', 125000),
    (2, 'Bob Baker', 4250),
    (3, 'Chandra Patel', 98765),
    (4, 'Dmitri Volkov', 0),
    (5, 'Eun-ji Park', 1000001),
    (6, 'Zoë Ångström', 50),
    (7, 'Łucja Wróblewska', 987654321098),
    (12, 'Fiona O''Hara', 2599)
ON CONFLICT DO NOTHING;

INSERT INTO States (StateCode, StateName) VALUES
    ('AK', 'Alaska'), ('AL', 'Alabama'), ('AR', 'Arkansas'), ('AZ', 'Arizona'),
    ('CA', 'California'), ('CO', 'Colorado'), ('CT', 'Connecticut'), ('DC', 'District of Columbia'),
    ('DE', 'Delaware'), ('FL', 'Florida'), ('GA', 'Georgia'), ('HI', 'Hawaii'),
    ('IA', 'Iowa'), ('ID', 'Idaho'), ('IL', 'Illinois'), ('IN', 'Indiana'),
    ('KS', 'Kansas'), ('KY', 'Kentucky'), ('LA', 'Louisiana'), ('MA', 'Massachusetts'),
    ('MD', 'Maryland'), ('ME', 'Maine'), ('MI', 'Michigan'), ('MN', 'Minnesota'),
    ('MO', 'Missouri'), ('MS', 'Mississippi'), ('MT', 'Montana'), ('NC', 'North Carolina'),
    ('ND', 'North Dakota'), ('NE', 'Nebraska'), ('NH', 'New Hampshire'), ('NJ', 'New Jersey'),
    ('NM', 'New Mexico'), ('NV', 'Nevada'), ('NY', 'New York'), ('OH', 'Ohio'),
    ('OK', 'Oklahoma'), ('OR', 'Oregon'), ('PA', 'Pennsylvania'), ('RI', 'Rhode Island'),
    ('SC', 'South Carolina'), ('SD', 'South Dakota'), ('TN', 'Tennessee'), ('TX', 'Texas'),
    ('UT', 'Utah'), ('VA', 'Virginia'), ('VT', 'Vermont'), ('WA', 'Washington'),
    ('WI', 'Wisconsin'), ('WV', 'West Virginia'), ('WY', 'Wyoming')
ON CONFLICT DO NOTHING;
