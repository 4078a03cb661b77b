-- Which account set this is: its database name and when it was made, one
-- row, written when the set is made. A backup carries it, so a restore
-- tells a backup of another set apart. The stamp is text (ISO, with
-- milliseconds), compared as written on both engines.
CREATE TABLE tSetOrigin (
  DbName VARCHAR(128) NOT NULL,
  MadeAt VARCHAR(32) NOT NULL
);
