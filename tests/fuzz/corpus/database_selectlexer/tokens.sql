select a, "Mixed" /* c */ from t where b = 'it''s' and c >= 1.5e3 || :p -- x
