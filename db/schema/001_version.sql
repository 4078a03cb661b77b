-- The version of the schema the account set was made with or brought to,
-- one row. A set without this table comes from before versions were kept
-- (version 0). A program opens and restores only sets of its own version
-- or older, bringing an older one up to date first.
CREATE TABLE tSchemaVersion (
  Version INTEGER NOT NULL
);
